// The handlers of the object record interpreter, one per record family, and
// the working values of one interpreter call that they share.
#pragma once

#include <cstdint>

#include "base/filter_proc.h"

namespace hgf {

// Set afresh on every entry into ReadObjectRecords, also after a break:
// nothing here survives a read call.
struct ObjectCall {
    FilterProc &proc;
    uint16_t type;    // the current record's type
    uint16_t length;  // the current record's body length
    uint16_t result;  // the last break answer; non-zero ends the call
    bool fillOn;      // the fill switch: polygon paths are filled when on
};

// Asks the host whether to go on after a drawn object; the answer becomes
// the call's result word.
void BreakCheck(ObjectCall &call);

// Ellipses, arcs and rectangles.
void DrawEllipseRecord(ObjectCall &call);
void DrawArcRecord(ObjectCall &call);
void DrawBandRecord(ObjectCall &call);
void DrawRectangleRecord(ObjectCall &call);

// Point lists.
void DrawPolylineRecord(ObjectCall &call, uint16_t kind);
void DrawPolygonRecord(ObjectCall &call, uint16_t kind);
void DrawMarkerRecord(ObjectCall &call);

// Text.
void DrawTextRecord(ObjectCall &call);

}  // namespace hgf
