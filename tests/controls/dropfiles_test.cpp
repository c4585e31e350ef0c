// Dropped files reach the dbOnDropFiles procedure of the control or form
// they were dropped on, with the paths and the drop point.

#include "Printers.h"

#include "controls/DropFiles.h"
#include "controls/TAForm.h"
#include "controls/TdbEdit.h"
#include "controls/TdbLabel.h"
#include "controls/tree/TdbTreeView.h"
#include "platform/handles/HandleTable.h"
#include "platform/core/ScriptCalls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

// Records the calls; the sender comes back from its handle, the rest of the
// arguments follow it.
struct ScriptRecorder : kestro::ScriptCalls {
    struct Call { QString procedure; QObject* sender; kestro::VariantArray args; };
    QVector<Call> calls;
    ScriptRecorder() { kestro::setScriptCalls(this); }
    ~ScriptRecorder() override { kestro::setScriptCalls(nullptr); }
    kestro::Variant callFunction(const QString& name, const kestro::VariantArray& args) override
    {
        QObject* sender = kestro::HandleTable::instance().object(args.value(0).toHandle());
        calls.append({name, sender, args.mid(1)});
        return kestro::Variant::null();
    }
    kestro::Variant callFunction1(const QString& name, kestro::VariantArray& args) override
    {
        return callFunction(name, args);
    }
};

} // namespace

TEST(DropFiles, ThreeFilesOnAnEditReachItsProcedureOnce)
{
    ScriptRecorder script;
    TdbEdit edit;
    edit.setDbOnDropFiles(QStringLiteral("EditDrop"));
    kestro::DispatchDropFiles(&edit, {QStringLiteral("/a/1.txt"), QStringLiteral("/a/2.txt"), QStringLiteral("/b/3")},
                              QPoint(4, 5));
    ASSERT_EQ(script.calls.size(), 1);
    EXPECT_EQ(script.calls[0].procedure, QStringLiteral("EditDrop"));
    EXPECT_EQ(script.calls[0].sender, &edit);
    const kestro::VariantArray& args = script.calls[0].args;
    ASSERT_EQ(args.size(), 3);
    ASSERT_EQ(args[0].toArray().size(), 3);
    EXPECT_EQ(args[0].toArray()[2].toString(), QStringLiteral("/b/3"));
    EXPECT_EQ(args[1].toInt(), 4);
    EXPECT_EQ(args[2].toInt(), 5);
}

TEST(DropFiles, OnlyReceiversWithAProcedureCallOne)
{
    ScriptRecorder script;
    TdbEdit edit; // no procedure
    kestro::DispatchDropFiles(&edit, {QStringLiteral("/x")}, QPoint());
    TdbLabel label; // a class without dropped files
    label.setProperty("dbOnDropFiles", QStringLiteral("Nope")); // only a dynamic property
    kestro::DispatchDropFiles(&label, {QStringLiteral("/x")}, QPoint());
    EXPECT_TRUE(script.calls.isEmpty());

    TdbTreeView tree; // the tree uses the procedure it has as a grid
    tree.setDbOnDropFiles(QStringLiteral("TreeDrop"));
    TAForm form;
    form.setDbOnDropFiles(QStringLiteral("FormDrop"));
    kestro::DispatchDropFiles(&tree, {QStringLiteral("/x")}, QPoint());
    kestro::DispatchDropFiles(&form, {QStringLiteral("/y")}, QPoint());
    ASSERT_EQ(script.calls.size(), 2);
    EXPECT_EQ(script.calls[0].procedure, QStringLiteral("TreeDrop"));
    EXPECT_EQ(script.calls[1].procedure, QStringLiteral("FormDrop"));
}

TEST(DropFiles, ADropEventOnAnAcceptingControl)
{
    ScriptRecorder script;
    TdbEdit edit;
    edit.setDbOnDropFiles(QStringLiteral("EditDrop"));
    kestro::acceptDroppedFiles(&edit, true);
    EXPECT_TRUE(edit.acceptDrops());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/one.txt")), QUrl::fromLocalFile(QStringLiteral("/tmp/two"))});
    QDropEvent drop(QPointF(7, 8), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The application hands drops only to the drag manager's target; this
    // gives the event to the control's drop handling as that delivery would.
    QObject* handler = edit.findChild<QObject*>(QStringLiteral("kestroDropFilter"));
    ASSERT_TRUE(handler);
    EXPECT_TRUE(handler->eventFilter(&edit, &drop));
    ASSERT_EQ(script.calls.size(), 1);
    EXPECT_EQ(script.calls[0].args[0].toArray().size(), 2);
    EXPECT_EQ(script.calls[0].args[0].toArray()[0].toString(), QStringLiteral("/tmp/one.txt"));
    EXPECT_EQ(script.calls[0].args[1].toInt(), 7);
    kestro::acceptDroppedFiles(&edit, false);
    EXPECT_FALSE(edit.acceptDrops());
}
