// The media players' script members, each with the code that serves it.

#include "platform/handles/HandleTable.h"
#include "platform/pascal/Engine.h"
#include "script/api/Members.h"
#include "script/api/media/TMediaPlayer.h"
#include "script/api/media/TWindowsMediaPlayer.h"

namespace kestro::api {

namespace {

// ------------------------------------------------------------ TMediaPlayer
// The commands go to the main window's player whatever player they are
// called on; an error of the player reaches the script.

void raise(const QString& error)
{
    // An empty text means success; any other text becomes a script exception of class Exception.
    if (!error.isEmpty())
        throw pascal::ScriptError(QStringLiteral("Exception"), error);
}

void playFile(ApiCall& c) { raise(TMediaPlayer::main()->PlayFile(c.arg(0).toString())); }
void play(ApiCall&) { raise(TMediaPlayer::main()->Play()); }
void pause(ApiCall&) { raise(TMediaPlayer::main()->Pause()); }
void stop(ApiCall&) { raise(TMediaPlayer::main()->Stop()); }
void close(ApiCall&) { raise(TMediaPlayer::main()->Close()); }
void open(ApiCall&) { raise(TMediaPlayer::main()->Open()); }
void displayRect(ApiCall& c)
{
    TMediaPlayer::main()->DisplayRect(c.arg(0).toInt(), c.arg(1).toInt(), c.arg(2).toInt(), c.arg(3).toInt());
}

// qobject_cast gives null when the instance is not a TMediaPlayer. The notify getters then leave
// the result unset, and the setter does nothing.
TMediaPlayer* mediaPlayer(ApiCall& c) { return qobject_cast<TMediaPlayer*>(c.object); }

void notifyValue(ApiCall& c)
{
    if (auto* p = mediaPlayer(c)) c.result = Variant(p->notifyValue());
}
void notify(ApiCall& c)
{
    if (auto* p = mediaPlayer(c)) c.result = Variant(p->notify());
}
void setNotify(ApiCall& c)
{
    if (auto* p = mediaPlayer(c)) p->setNotify(c.arg(0).toBool());
}

void createMediaPlayer(ApiCall& c)
{
    // hidden like the main window's; freed with its owner
    auto* owner = qobject_cast<QWidget*>(HandleTable::instance().object(c.arg(0).toHandle()));
    auto* p = new TMediaPlayer(owner);
    // The script receives the handle number of the new player as the constructor's result.
    c.result = Variant(int(HandleTable::instance().add(p)));
}

// ----------------------------------------------------- TWindowsMediaPlayer

TWindowsMediaPlayer* wmp(ApiCall& c) { return qobject_cast<TWindowsMediaPlayer*>(c.object); }

void createWmp(ApiCall& c)
{
    // The owner is null when the handle names no widget.
    auto* owner = qobject_cast<QWidget*>(HandleTable::instance().object(c.arg(0).toHandle()));
    auto* p = new TWindowsMediaPlayer(owner);
    // The player is shown only when it has an owner; without one it would open as a window of its
    // own.
    if (owner)
        p->show();
    c.result = Variant(int(HandleTable::instance().add(p)));
}

void freeWmp(ApiCall& c)
{
    // Deleting a null pointer does nothing, so Free on an instance that is not a player changes
    // nothing.
    delete wmp(c);
    c.object = nullptr;
}

// One wrapper serves every command that takes no argument. A call on an instance that is not a
// player is ignored.
template <void (TWindowsMediaPlayer::*F)()> void wmpCall(ApiCall& c)
{
    if (auto* p = wmp(c)) (p->*F)();
}

void setVolume(ApiCall& c)
{
    if (auto* p = wmp(c)) p->Set_Volume(c.arg(0).toInt());
}

void parent(ApiCall& c)
{
    // The script receives the parent as a handle number, or 0 when there is no parent.
    if (auto* p = wmp(c)) c.result = p->parentWidget() ? Variant(int(HandleTable::instance().add(p->parentWidget()))) : Variant(0);
}

void setParent(ApiCall& c)
{
    auto* p = wmp(c);
    if (!p) return;
    auto* w = qobject_cast<QWidget*>(HandleTable::instance().object(c.arg(0).toHandle()));
    // Qt hides a widget when its parent changes. The old geometry is applied again so the player
    // keeps its place and size, and it is shown again only inside a new parent.
    const QRect at = p->geometry();
    p->setParent(w);
    p->setGeometry(at);
    if (w) p->show();
}

void currentPosition(ApiCall& c)
{
    if (auto* p = wmp(c)) c.result = Variant(p->currentPosition());
}
void setCurrentPosition(ApiCall& c)
{
    if (auto* p = wmp(c)) p->setCurrentPosition(c.arg(0).toDouble());
}
void currentPositionString(ApiCall& c)
{
    if (auto* p = wmp(c)) c.result = Variant(p->currentPositionString());
}
void playState(ApiCall& c)
{
    if (auto* p = wmp(c)) c.result = Variant(p->playState());
}

} // namespace

// Registers the TMediaPlayer members. Notify is the one property with a setter, and NotifyValue is
// read-only.
void mediaPlayerMembers(Members& c)
{
    c.constructor("constructor Create(AOwner:TComponent)", createMediaPlayer);
    c.method("procedure PlayFile(FileName: string)", playFile);
    c.method("procedure Play", play);
    c.method("procedure Pause", pause);
    c.method("procedure Stop", stop);
    c.method("procedure Close", close);
    c.method("procedure Open", open);
    c.method("procedure DisplayRect(left, right, width, height: integer)", displayRect);
    c.readOnly("NotifyValue", "TMPNotifyValues", notifyValue);
    c.property("Notify", "boolean", notify, setNotify);
    c.event("OnNotify", "TfsNotifyEvent");
}

void windowsMediaPlayerMembers(Members& c)
{
    c.constructor("constructor Create(AOwner:TComponent)", createWmp);
    // Destroy and Free both delete the player.
    c.method("procedure Destroy", freeWmp);
    c.method("procedure Free", freeWmp);
    c.method("procedure Play", wmpCall<&TWindowsMediaPlayer::Play>);
    c.method("procedure Pause", wmpCall<&TWindowsMediaPlayer::Pause>);
    c.method("procedure Stop", wmpCall<&TWindowsMediaPlayer::Stop>);
    c.method("procedure FastForward", wmpCall<&TWindowsMediaPlayer::FastForward>);
    c.method("procedure FastReverse", wmpCall<&TWindowsMediaPlayer::FastReverse>);
    c.method("procedure Next", wmpCall<&TWindowsMediaPlayer::Next>);
    c.method("procedure Previous", wmpCall<&TWindowsMediaPlayer::Previous>);
    c.method("procedure Set_Volume(Volume: integer)", setVolume);
    c.property("Parent", "TWinControl", parent, setParent);
    c.property("CurrentPosition", "Double", currentPosition, setCurrentPosition);
    c.readOnly("CurrentPositionString", "String", currentPositionString);
    c.readOnly("PlayState", "Integer", playState);
    c.event("OnClick", "TfsWindowsMediaPlayerOnClickEvent");
    c.event("OnDoubleClick", "TfsWindowsMediaPlayerOnClickEvent");
}

} // namespace kestro::api
