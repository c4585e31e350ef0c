/*
 * Shows the _user table in a grid for administrators and opens the attached user editor to add or
 * change a row. The constructor builds the grid and a Delete button in code and lays them out from
 * the position of the designer's New user button. The grid reloads on each show and after the
 * editor is accepted. showEditor is a replaceable function that by default runs the editor
 * modally. setDialogButtonIcon, which the editor uses too, picks an icon from the shell's button
 * image list.
 */
#include "shell/UsersDialog.h"

#include "controls/Events.h"
#include "controls/TdbButton.h"
#include "controls/grid/TdbStringGridEx.h"
#include "database/ShellServices.h"
#include "shell/User.h"
#include "shell/UserFormDialog.h"
#include "ui_frmKestroUsers.h"

namespace kestro {

void setDialogButtonIcon(QAbstractButton* button, int index)
{
    const QList<QIcon> icons = shellServices().imageIcons(ImageListKind::ImageListButtonIcons);
    // An index at or past the list's size leaves the button without an icon.
    if (index < icons.size())
        button->setIcon(icons[index]);
}

TfrmKestroUsers::TfrmKestroUsers(QWidget* parent, TfrmKestroUserForm* editor)
    : QDialog(parent), ui_(std::make_unique<::Ui::frmKestroUsers>()), editor_(editor)
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmKestroUsers"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());

    grid_ = new TdbStringGridEx(this);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setOptions(gridpack::TGridOptions(gridpack::goDisableColumnMoving | gridpack::goGrid |
                                             gridpack::goHeader | gridpack::goSecondClickEdit |
                                             gridpack::goSelectFullRow));
    grid_->setAppearanceOptions(gridpack::TAppearanceOptions(gridpack::aoAlphaBlendedSelection));
    grid_->setGridLinesStyle(gridpack::lsActiveRows);
    const int left = ui_->bNewUser->x();
    // The margin equals the x of the New user button; the grid fills the width less both margins
    // and ends one margin above the buttons: with x 8, width 600 and button y 400, the grid is 584
    // by 384 at 8,8.
    grid_->setGeometry(left, left, width() - 2 * left, ui_->bNewUser->y() - 2 * left);
    grid_->setdbGeneralTable(QStringLiteral("_user"));
    grid_->setdbListFields(QStringLiteral("_user.username,_role.name,_user.is_admin,_user.is_active,_user.last_name,"
                                          "_user.first_name,_user.last_login,_user.date_joined"));
    // The column captions follow the same order as the eight list fields above.
    grid_->setdbListFieldsNames(
        QStringLiteral("Username,Role,Admin,Active,Last name,First name,Last login,Date joined"));
    grid_->setdbAutoExecute(true);
    // A double click does what the Edit button does, including its admin and selection checks.
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { GridCellDblClick(); });

    ui_->bEdit->move(ui_->bNewUser->x() + ui_->bNewUser->width() + 3, ui_->bNewUser->y());

    bDel_ = new TdbButton(this);
    bDel_->setObjectName(QStringLiteral("bDel"));
    // Placed 3 pixels to the right of Edit, with the same size.
    bDel_->setGeometry(ui_->bEdit->x() + ui_->bEdit->width() + 3, ui_->bNewUser->y(), ui_->bEdit->width(),
                       ui_->bEdit->height());
    bDel_->setText(QStringLiteral("Delete"));
    bDel_->setdbIconName(QStringLiteral("Delete"));
    bDel_->setdbActionType(ctl::adbDelete);
    // The delete acts on the grid whose object name is Grid.
    bDel_->setdbResultControl(QStringLiteral("Grid"));
    bDel_->setdbConfirmDelete(true);
    // The engine asks for confirmation and deletes the selected rows; this
    // list opens only for administrators.
    connect(bDel_, &QPushButton::clicked, this, [this] {
        VariantArray none;
        // Routes the click through the event sink as an OnButtonClick with no arguments.
        eventSink()->handle(QStringLiteral("OnButtonClick"), bDel_, none);
    });

    setDialogButtonIcon(ui_->bNewUser, 0);
    setDialogButtonIcon(ui_->bEdit, 1);
    connect(ui_->bNewUser, &QPushButton::clicked, this, &TfrmKestroUsers::bNewUserClick);
    connect(ui_->bEdit, &QPushButton::clicked, this, &TfrmKestroUsers::bEditClick);
    // Can be replaced; its return code decides whether edit reloads the grid.
    showEditor = [](TfrmKestroUserForm* editor) { return editor->exec(); };
}

TfrmKestroUsers::~TfrmKestroUsers() = default;

void TfrmKestroUsers::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TfrmKestroUsers::FormShow()
{
    // For a user who is not an administrator, the grid is not queried.
    if (TUser::current().is_admin())
        grid_->dbExecute(-1);
}

void TfrmKestroUsers::edit(int id)
{
    // Without an attached editor, New and Edit do nothing.
    if (!editor_)
        return;
    editor_->setTag(id);
    // Only an accepted editor reloads the grid.
    if (showEditor(editor_) == QDialog::Accepted)
        grid_->dbExecute(-1);
}

void TfrmKestroUsers::bNewUserClick()
{
    if (TUser::current().is_admin())
        edit(-1);
}

void TfrmKestroUsers::bEditClick()
{
    // -1 from dbItemID means that no row is selected.
    if (TUser::current().is_admin() && grid_->dbItemID() != -1)
        edit(grid_->dbItemID());
}

void TfrmKestroUsers::GridCellDblClick() { ui_->bEdit->click(); }

} // namespace kestro
