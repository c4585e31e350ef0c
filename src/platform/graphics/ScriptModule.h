#pragma once
// The picture and drawing classes as scripts know them (TGraphic, TBitmap,
// TJpegImage, TPicture, TCanvas, TPen, TBrush, TFont) with the members every
// drawing script uses, and the function Rect.

#include "platform/handles/HandleTable.h"
#include "platform/core/Variant.h"

#include <QRect>

namespace kestro::pascal { class Engine; }

namespace kestro::graphics {

class TCanvas;
class TGraphic;

// Adds the module to the script library; call before the host registers.
void addGraphicsLibraryModule();
// What the module registers, for an engine of one's own.
void registerGraphicsClasses(pascal::Engine& e);

// A rectangle value as Rect makes it (left, top, right, bottom), and back;
// anything else is a script error.
Variant rectValue(const QRect& r);
QRect rectOf(const Variant& v);

// The object behind a handle, of the script class named or a descendant;
// a nil, freed, forged or wrong-class handle is a script error.
TCanvas* canvasOf(Handle h);
TGraphic* graphicOf(Handle h);

} // namespace kestro::graphics
