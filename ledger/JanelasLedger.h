#pragma once

// Cash book: entries, descriptions, closing: registers the windows of this part of the program with the main window's menu.
void Registra_Janelas_Ledger();
