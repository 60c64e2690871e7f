// Pen strokes inside rows of character boxes, told from the sides by the row's pitch.
#pragma once

#include <cstdint>

#include "forms/form_page.h"

// Drops the vertical lines shorter than `span` between two horizontal lines that
// lie off the pitch of the other lines between the same two (pen strokes in a row
// of character boxes), and tags those on it as box-row sides. With
// OcrDetectParams::boxPitchDrift the pitch is followed from side to side.
void DropOffPitchBoxStrokes(FormPage& f, int32_t span);
