#pragma once

// Sector congregations, remittances, agenda and departments: registers the windows of this part of the program with the main window's menu.
void Registra_Janelas_Sector();
