// The request the desktop portal is sent for the background.
#include "wallpaper/desktops/desktop_setter.h"

#include <QDBusUnixFileDescriptor>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace dayvane::wallpaper::desktops {
namespace {

TEST(Portal, AsksForTheBackgroundWithTheImageOpenAndNoPreview) {
    const int fd = ::open("/dev/null", O_RDONLY);
    // The descriptor is closed right after the message is built, so the validity check below
    // passes only because QDBusUnixFileDescriptor holds a duplicate of its own.
    const QDBusMessage message = PortalRequest(fd, "dayvane42");
    ::close(fd);

    EXPECT_EQ(message.service(), "org.freedesktop.portal.Desktop");
    EXPECT_EQ(message.path(), "/org/freedesktop/portal/desktop");
    EXPECT_EQ(message.interface(), "org.freedesktop.portal.Wallpaper");
    EXPECT_EQ(message.member(), "SetWallpaperFile");
    const QList<QVariant> arguments = message.arguments();
    ASSERT_EQ(arguments.size(), 3);
    // The type is checked apart, since toString() also gives an empty string for a variant that
    // holds no text.
    EXPECT_EQ(arguments[0].metaType(), QMetaType::fromType<QString>());
    EXPECT_EQ(arguments[0].toString(), "");
    EXPECT_TRUE(arguments[1].value<QDBusUnixFileDescriptor>().isValid());
    const QVariantMap options = arguments[2].toMap();
    EXPECT_EQ(options.value("handle_token").toString(), "dayvane42");
    // Compared as a variant: a missing option would give an invalid QVariant, whose toBool() is
    // false as well.
    EXPECT_EQ(options.value("show-preview"), QVariant(false));
    EXPECT_EQ(options.value("set-on").toString(), "background");
}

} // namespace
} // namespace dayvane::wallpaper::desktops
