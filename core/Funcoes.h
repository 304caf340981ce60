#pragma once

// The common module of the program: it only gathers the headers of the common routines, so that
// a window includes one file for all of them.

#include "BancoLocal.h"
#include "Campos.h"
#include "Combos.h"
#include "Erros.h"
#include "Filtros.h"
#include "Impressao.h"
#include "Janelas.h"
#include "Links.h"
#include "Parametros.h"
#include "Pausas.h"
#include "Textos.h"

#include "Money.h"
