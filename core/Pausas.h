#pragma once

// The fixed pauses of the long runs, which give the screen its turns while they wait.

// The fixed pauses of the long runs (their lengths stay in the program); tests and
// benchmarks turn them off.
void Pausa(int ms);
void Define_Pausas(bool ativas);
