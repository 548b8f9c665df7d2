// Identifiers of the configuration window's template and controls, shared by the code and the
// resource script (plain defines so that the resource compiler reads them too).
#ifndef QUORRALS_RESOURCE_IDS_H
#define QUORRALS_RESOURCE_IDS_H

#define IDD_CONFIG 101

#define IDC_X1 1000
#define IDC_X2 1001
#define IDC_Y1 1002
#define IDC_Y2 1003
#define IDC_WIDTH 1004
#define IDC_HEIGHT 1005
#define IDC_FORMULA 1006
#define IDC_USE_POINT 1007
#define IDC_REAL 1008
#define IDC_IMAG 1009
#define IDC_DETAIL 1010
#define IDC_ANIMATION 1011
#define IDC_ZOOM 1012
#define IDC_PIXEL_COORD 1013
#define IDC_SPACE_COORD 1014
#define IDC_ESCAPE_VALUE 1015
#define IDC_COLOR 1016
#define IDC_OPENGL 1017
#define IDC_GDI 1018
#define IDC_APPLY 1019

#endif
