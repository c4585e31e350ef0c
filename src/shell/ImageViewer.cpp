/*
 * Shows a picture in a black top-level window. ImageView paints it centred, either at its natural
 * size or scaled to the widget keeping its proportions, and ShowImageViewer chooses between the
 * two by comparing the picture with the screen's work area. That work area comes from a
 * replaceable function, so tests can fix it, and otherwise from the primary screen. Escape or a
 * double click closes the window, and closing empties the view's image.
 */
#include "shell/ImageViewer.h"

#include "platform/ui/WindowStack.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace kestro {

namespace {

// One function-local static shared by every viewer; it stays empty, so the screen is asked, until
// setWorkAreaForTests fills it.
std::function<QRect()>& workAreaSource()
{
    static std::function<QRect()> source;
    return source;
}

QRect workArea()
{
    if (workAreaSource())
        return workAreaSource()();
    QScreen* s = QGuiApplication::primaryScreen();
    // With no primary screen the area is taken as 1024x768 at the origin.
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

ImageView::ImageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("imgView"));
}

void ImageView::setImage(const QImage& image)
{
    image_ = image;
    update();
}

void ImageView::setStretch(bool on)
{
    stretch_ = on;
    update();
}

void ImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (image_.isNull())
        return;
    QSize size = image_.size();
    // QSize::scale with KeepAspectRatio enlarges as well as shrinks: a 2000x1000 picture in a
    // 1000x800 view becomes 1000x500, drawn 150 pixels from the top.
    if (stretch_)
        size.scale(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    // Smoothing only when the picture is scaled; at natural size pixels are copied as they are.
    p.setRenderHint(QPainter::SmoothPixmapTransform, stretch_);
    p.drawImage(target, image_);
}

void ImageView::mouseDoubleClickEvent(QMouseEvent*) { emit doubleClicked(); }

TfrmKestroImageViewer::TfrmKestroImageViewer(QWidget* parent) : QWidget(parent, Qt::Window), view_(new ImageView(this))
{
    setObjectName(QStringLiteral("frmKestroImageViewer"));
    setWindowTitle(QStringLiteral("Image Viewer"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    resize(664, 481);
    connect(view_, &ImageView::doubleClicked, this, &QWidget::close);
}

void TfrmKestroImageViewer::setWorkAreaForTests(std::function<QRect()> source) { workAreaSource() = std::move(source); }

// A picture up to 20 pixels larger than the work area still counts as fitting.
void TfrmKestroImageViewer::ShowImageViewer(const QImage& Pic)
{
    view_->setImage(Pic);
    // over a modal form too, where it must still close when asked
    stackOverActive(this);
    const QRect area = workArea();
    // With a 1000x700 area, a 1020x720 picture still fits and shows at full size, while a
    // 1021-pixel-wide one is maximised and scaled.
    if (Pic.width() - 20 <= area.width() && Pic.height() - 20 <= area.height()) {
        setWindowState(Qt::WindowNoState);
        view_->setStretch(false);
        resize(Pic.size());
        // The frame is known once the window is shown.
        show();
        // Centres the whole frame, title bar included, on the work area.
        move(area.x() + area.width() / 2 - frameGeometry().width() / 2,
             area.y() + area.height() / 2 - frameGeometry().height() / 2);
    } else {
        show();
        setWindowState(Qt::WindowMaximized);
        view_->setStretch(true);
    }
    keepOverOpener(this);
    raise();
    activateWindow();
}

void TfrmKestroImageViewer::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyReleaseEvent(e);
}

void TfrmKestroImageViewer::closeEvent(QCloseEvent* e)
{
    // Frees the picture on every close; the window and its view stay for the next call.
    view_->setImage(QImage());
    QWidget::closeEvent(e);
}

} // namespace kestro
