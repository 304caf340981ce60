#pragma once

// Tithers, receipts and envelopes: registers the windows of this part of the program with the main window's menu.
void Registra_Janelas_Tithes();
