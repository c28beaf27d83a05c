#pragma once

// Keeps the screen on (true) or lets the system blank it (false).
void screenSleep(bool keepAwake);
bool screenKeptAwake();
