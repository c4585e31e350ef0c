#pragma once
// The picture, drawing, image list and printer members scripts call, each
// with the code that serves it; the pictures of picture controls.

namespace kestro::graphics {
class TPicture;
}
class QWidget;

namespace kestro::api {

class Members;

void pictureMembers(Members& c);
void graphicMembers(Members& c);
void bitmapMembers(Members& c);
void imageMembers(Members& c);
void brushMembers(Members& c);
void canvasMembers(Members& c);
void gifImageMembers(Members& c);
void jpegImageMembers(Members& c);
void imageListMembers(Members& c);
void printerMembers(Members& c);

// The picture of a picture control, standing for the control's own picture:
// what a script changes in it, the control shows. Null for other widgets.
graphics::TPicture* controlPicture(QWidget* control);

} // namespace kestro::api
