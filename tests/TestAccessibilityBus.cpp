#include "app/FormWindow.h"
#include "app/WindowRegistry.h"
#include "courses/CoursesWindow.h"
#include "help/UtilitiesWindow.h"
#include "imaging/Scanner.h"
#include "imaging/ScannerChoiceDialog.h"
#include "search/SearchWindow.h"
#include "support/SaneTestBackend.h"
#include "support/WindowTestFolder.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QtTest>

#include <memory>
#include <optional>

// What a screen reader finds on the accessibility bus (AT-SPI): Kestrova's windows, each by its
// caption and with the role that makes the reader announce it as a window. The test runs in a
// D-Bus session of its own on a virtual X server, where Qt's bridge puts the program on the bus.
namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");

struct Node
{
    QString service;
    QString path;
};

// Calls a method of an object on the bus and waits for its answer while this program's own event
// loop runs: the object answering is this program's.
QDBusMessage ask(QDBusConnection& bus, const Node& node, const QString& method,
                 const QString& interface = accessibleInterface, const QVariantList& arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    call.setArguments(arguments);
    QDBusPendingCall pending = bus.asyncCall(call, 10000);
    const QDeadlineTimer deadline(15000);
    while (!pending.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    pending.waitForFinished();
    return pending.reply();
}

QString askText(QDBusConnection& bus, const Node& node, const QString& method)
{
    return ask(bus, node, method).arguments().value(0).toString();
}

// The name a screen reader says, a property of the object.
QString nameOf(QDBusConnection& bus, const Node& node)
{
    const QDBusMessage reply = ask(bus, node, QStringLiteral("Get"), QStringLiteral("org.freedesktop.DBus.Properties"),
                                   {accessibleInterface, QStringLiteral("Name")});
    return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
}

QList<Node> childrenOf(QDBusConnection& bus, const Node& node)
{
    QList<Node> found;
    const QDBusMessage reply = ask(bus, node, QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return found;
    const auto list = reply.arguments().value(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        Node child;
        QDBusObjectPath path;
        list.beginStructure();
        list >> child.service >> path;
        list.endStructure();
        child.path = path.path();
        found << child;
    }
    list.endArray();
    return found;
}

FormWindow* showCourses()
{
    return WindowRegistry::instance().show<CoursesWindow>();
}
FormWindow* showSearch()
{
    return WindowRegistry::instance().show<SearchWindow>();
}
FormWindow* showUtilities()
{
    return WindowRegistry::instance().show<UtilitiesWindow>();
}

using Opener = FormWindow* (*)();

}

Q_DECLARE_METATYPE(Opener)

class TestAccessibilityBus : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;
    std::optional<QDBusConnection> m_bus;

    // This program's connection to the bus: the one other than the test's own from this process.
    // The program comes onto the bus as its first window shows.
    QString programsName()
    {
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            const QStringList names = m_bus->interface()->registeredServiceNames().value();
            for (const QString& name : names) {
                if (name.startsWith(QLatin1Char(':')) && name != m_bus->baseService()
                    && m_bus->interface()->servicePid(name).value() == uint(QCoreApplication::applicationPid()))
                    return name;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        }
        return QString();
    }

    // The role names of the program's windows with this caption, as a screen reader reads them.
    QStringList rolesOfWindows(const QString& caption)
    {
        const Node program{programsName(), QStringLiteral("/org/a11y/atspi/accessible/root")};
        if (program.service.isEmpty())
            qWarning("Kestrova is not on the accessibility bus");
        QStringList roles;
        for (const Node& window : childrenOf(*m_bus, program)) {
            if (nameOf(*m_bus, window) == caption)
                roles << askText(*m_bus, window, QStringLiteral("GetRoleName"));
        }
        return roles;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("the accessibility bus is carried by the X11 platform; this run has none");
        const QDBusMessage address = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
            QStringLiteral("GetAddress")));
        if (address.type() != QDBusMessage::ReplyMessage)
            QSKIP(qPrintable(QStringLiteral("no accessibility bus here: ") + address.errorMessage()));
        m_bus = QDBusConnection::connectToBus(address.arguments().value(0).toString(), QStringLiteral("screen reader"));
        QVERIFY2(m_bus->isConnected(), qPrintable(m_bus->lastError().message()));
    }
    void cleanupTestCase()
    {
        if (m_bus)
            QDBusConnection::disconnectFromBus(m_bus->name());
    }
    void init() { m_folder = std::make_unique<WindowTestFolder>(); }
    void cleanup() { m_folder.reset(); }

    void windowsAreAnnouncedAsWindows_data()
    {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Courses") << Opener(&showCourses) << "Courses";
        QTest::newRow("search") << Opener(&showSearch) << "Search  Database";
        QTest::newRow("utilities, without a title bar") << Opener(&showUtilities) << "Version and Utilities Menu";
    }
    void windowsAreAnnouncedAsWindows()
    {
        QFETCH(Opener, open);
        QFETCH(QString, caption);
        QVERIFY(open());

        QCOMPARE(rolesOfWindows(caption), QStringList{QStringLiteral("frame")});
    }

    void theScannerChoiceIsAnnouncedAsADialog()
    {
        const SaneTestBackend backend;
        ScannerLibrary library;
        ScannerChoiceDialog choice(library.devices(), nullptr);
        choice.show();

        QCOMPARE(rolesOfWindows(QStringLiteral("Select Scanner")), QStringList{QStringLiteral("dialog")});
    }
};

QTEST_MAIN(TestAccessibilityBus)
#include "TestAccessibilityBus.moc"
