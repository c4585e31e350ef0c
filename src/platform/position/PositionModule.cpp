// One position from the system's default source, waited for in a local
// event loop so that a script's call returns the answer.

#include <QEventLoop>
#include <QGeoPositionInfoSource>
#include <QTimer>

#include <memory>

extern "C" __attribute__((visibility("default"))) bool kestro_position_current(int timeoutMs, double* latitude,
                                                                              double* longitude)
{
    // The source has no parent; the unique_ptr deletes it on every return. A platform without a
    // source answers false and leaves both outputs untouched.
    std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createDefaultSource(nullptr));
    if (!source) return false;
    QGeoPositionInfo found;
    QEventLoop loop;
    // The loop is the connection's context. The first update is stored in `found` and quits the
    // loop.
    QObject::connect(source.get(), &QGeoPositionInfoSource::positionUpdated, &loop,
                     [&](const QGeoPositionInfo& info) {
                         found = info;
                         loop.quit();
                     });
    // An error quits the loop with `found` still default-constructed, which fails the validity
    // test below.
    QObject::connect(source.get(), &QGeoPositionInfoSource::errorOccurred, &loop, &QEventLoop::quit);
    // The timer ends the wait when the source neither answers nor reports an error.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    source->requestUpdate(timeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!found.isValid() || !found.coordinate().isValid()) return false;
    *latitude = found.coordinate().latitude();
    *longitude = found.coordinate().longitude();
    return true;
}
