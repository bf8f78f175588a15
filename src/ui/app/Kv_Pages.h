#pragma once
// The run-time arrangement of the main window; runs at start-up and after every resize.

void Create_Pages();
