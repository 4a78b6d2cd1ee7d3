/*
 * Checks that Qt runs on xcb and has a primary screen.
 */
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

TEST(X11Display, TheTestDisplayIsThere)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
}
