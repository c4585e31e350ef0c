/*
 * Sets Qt's shared OpenGL contexts attribute, which must precede the application object.
 */
#include "platform/map/MapView.h"

#include <QCoreApplication>

namespace kestro::map {

void prepareMapView()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace kestro::map
