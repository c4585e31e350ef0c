/*
 * Loads pictures from an archive into image controls on open forms. Each entry's name, after a
 * prefix, is split into form name, control name and extension, and the bytes are decoded into that
 * control. installPictures hooks this loader and the image viewer window into the shell's start-up
 * pieces.
 */
#include "shell/ProjectPictures.h"

#include "controls/FormComponents.h"
#include "controls/TAForm.h"
#include "controls/TdbImage.h"
#include "database/Lang.h"
#include "platform/graphics/HeldPicture.h"
#include "database/Settings.h"
#include "database/ShellServices.h"
#include "platform/archive/Archive.h"
#include "platform/text/AsciiText.h"
#include "platform/ui/Ui.h"
#include "shell/ImageViewer.h"
#include "shell/ShellPieces.h"
#include "shell/TfrmMainKestro.h"

#include <QApplication>

namespace kestro {

namespace {

// The kinds an entry loads as, by its lower-cased extension ("tiff" is not one).
const char* entryFormat(const QString& ext)
{
    // The extension is compared exactly, so callers pass it already lower-cased.
    static const struct { const char* ext; const char* format; } kinds[] = {
        {"bmp", "BMP"}, {"png", "PNG"}, {"jpg", "JPEG"}, {"jpeg", "JPEG"}, {"gif", "GIF"}, {"tif", "TIFF"},
    };
    for (const auto& k : kinds)
        if (ext == QLatin1String(k.ext))
            return k.format;
    return nullptr;
}

TdbImage* pictureNamed(const QString& formName, const QString& imageName)
{
    // Every open form with that name is searched, and the last matching image found wins.
    TdbImage* target = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* form = qobject_cast<TAForm*>(w);
        if (!form || form->objectName() != formName)
            continue;
        for (QObject* o : OwnedComponents(form))
            if (auto* image = qobject_cast<TdbImage*>(o); image && image->objectName() == imageName)
                target = image;
    }
    return target;
}

} // namespace

void LoadPicturesFromArchive(const QString& archivePath, const QString& prefix)
{
    // An empty prefix becomes "\", so every entry name is joined after a backslash.
    const QString lead = prefix.endsWith(u'\\') ? prefix : prefix + u'\\';
    try {
        archive::ArchiveReader reader(archivePath, AnsiCodePage(), ReadArchiveLimits(true));
        while (reader.next()) {
            const QByteArray data = reader.readAll();
            const QString name = lead + reader.name();
            // A decode error ends the whole loop through the outer catch; entries read before it
            // keep their pictures.
            try {
                TfrmMainKestro::LoadPictureInto(data, name);
            } catch (const EPictureError& e) {
                // A picture that does not decode is damage of the container too.
                throw archive::ArchiveError(QStringLiteral("The file \"%1\" is damaged at entry \"%2\", byte %3: %4")
                                                .arg(archivePath, reader.name())
                                                .arg(reader.offset())
                                                .arg(e.message()));
            }
        }
    } catch (const archive::ArchiveError& e) {
        Ui::message(Lang.Error, e.message(), MsgIcon::Error, MsgOk, shellServices().mainWindow());
    }
}

void installPictures()
{
    ShellPieces& p = shellPieces();
    p.LoadPictures = [](const QString& path) { LoadPicturesFromArchive(path, QString()); };
    // The old function is copied before it is replaced, so the new one falls back to it instead of
    // calling itself.
    std::function<QWidget*(FixedWindow)> others = p.CreateFixedWindow;
    p.CreateFixedWindow = [others](FixedWindow w) -> QWidget* {
        if (w == FixedWindow::frmKestroImageViewer)
            return new TfrmKestroImageViewer(shellServices().mainWindow());
        return others ? others(w) : nullptr;
    };
}

} // namespace kestro

void TfrmMainKestro::LoadPicture(const QByteArray& PictureStream, const QString& sName)
{
    LoadPictureInto(PictureStream, sName);
}

void TfrmMainKestro::LoadPictureInto(const QByteArray& PictureStream, const QString& sName)
{
    // Needs exactly four dot-separated parts: "\pic.frmMain.Image1.PNG" gives form "frmMain",
    // control "Image1" and, from "png", the format "PNG". Other names, unknown forms, controls or
    // extensions and empty data are ignored without a message.
    const QStringList parts = sName.split(u'.');
    if (parts.size() != 4)
        return;
    TdbImage* target = kestro::pictureNamed(parts[1], parts[2]);
    const char* format = kestro::entryFormat(kestro::asciiLower(parts[3]));
    if (!target || !format || PictureStream.isEmpty())
        return;
    target->setPicture(kestro::DecodePicture(PictureStream, format));
}
