/* The public header compiles as plain C, and its declarations have the documented types. */
#include "quillet/quillet.h"

int32_t (QUILLET_CALL *const check_load)(const char*) = LoadLineTemplate;
int32_t (QUILLET_CALL *const check_detect)(uint8_t**, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                           int32_t) = DetectFrame;
int32_t (QUILLET_CALL *const check_erase)(uint8_t**, int32_t, int32_t, double*) = EraseLine;
int32_t (QUILLET_CALL *const check_match)(int32_t*, double*) = LineMatch;
void (QUILLET_CALL *const check_free)(void) = FreeLineTemplate;
