#pragma once
// The preview window of database pictures: the picture at its natural size,
// centred in the work area, or maximised and scaled down when it is more
// than 20 pixels larger than the work area. Esc or a double click closes it.

#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>

namespace kestro {

// The picture, drawn at its size or scaled into the widget keeping its
// proportions, centred, on black.
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    bool Stretch() const { return stretch_; }
    void setStretch(bool on);

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    QImage image_;
    bool stretch_ = false;
};

class TfrmKestroImageViewer : public QWidget {
    Q_OBJECT
public:
    explicit TfrmKestroImageViewer(QWidget* parent = nullptr);

    Q_INVOKABLE void ShowImageViewer(const QImage& Pic);
    ImageView* imgView() const { return view_; }

    // The screen's work area; tests put a fixed one here.
    static void setWorkAreaForTests(std::function<QRect()> workArea);

protected:
    void keyReleaseEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    ImageView* view_;
};

} // namespace kestro
