#pragma once

// Central-system exchange, exports and maintenance: registers the windows of this part of the program with the main window's menu.
void Registra_Janelas_Exchange();
