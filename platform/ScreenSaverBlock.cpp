#include "platform/ScreenSaverBlock.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";

}  // namespace

ScreenSaverBlock::ScreenSaverBlock()
{
    if (!QDBusConnection::sessionBus().isConnected())
        return;
    QDBusInterface service(kService, kPath, kService, QDBusConnection::sessionBus());
    if (!service.isValid())
        return;
    const QDBusReply<std::uint32_t> reply = service.call("Inhibit", "KRE_Edit", "The game is running");
    if (reply.isValid()) {
        cookie_ = reply.value();
        active_ = true;
    }
}

ScreenSaverBlock::~ScreenSaverBlock()
{
    if (!active_)
        return;
    QDBusInterface service(kService, kPath, kService, QDBusConnection::sessionBus());
    if (service.isValid())
        service.call("UnInhibit", cookie_);
}
