#pragma once
// Identifiers shared by the resource scripts and the code. Plain macros: the
// resource compiler reads this file too.
#define VANTOLUX_IDD_LOADING 358
#define VANTOLUX_IDC_LOADING_PROGRESS 1033
// The program icon (every Windows program of the project carries it).
#define VANTOLUX_IDI_PROGRAM 1
// The screen saver's description: Windows reads string 1 of a .scr.
#define VANTOLUX_IDS_DESCRIPTION 1
