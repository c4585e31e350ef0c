#pragma once
// The project's pictures: the container graphics.dll read into the picture
// controls its entry names designate, and the preview window. Installed
// once before the main window is created.

#include <QString>

namespace kestro {

// Hands every entry of the container to TfrmMainKestro::LoadPicture under
// the prefix (with a trailing "\"; empty: "\") followed by its name. A
// damaged container is told in one box naming the file, the entry and the
// byte; the pictures loaded before it stay.
void LoadPicturesFromArchive(const QString& archivePath, const QString& prefix);

// Fills the picture container step of start-up and the preview window.
void installPictures();

} // namespace kestro
