/*
 * Answers --help and --version before any window exists, and refuses every other option or
 * argument with a message that points to the settings file. A QCoreApplication lives only for this
 * call, which gives the parser the arguments and the application name and version. The outcome
 * decides the result: 1 after an error, 0 after help or version, and nothing when the program is
 * to start.
 */
#include "app/CommandLine.h"

#include "app/ProgramFolder.h"
#include "app/Settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

void print(std::FILE* stream, const QString& text)
{
    // Written in the locale's 8-bit encoding.
    std::fputs(text.toLocal8Bit().constData(), stream);
}

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

std::optional<int> answerCommandLine(int& argc, char* argv[])
{
    // The core of Qt alone: help and the version need no display.
    QCoreApplication application(argc, argv);
    const QString name = QCoreApplication::applicationName();
    // Shown after every refusal and at the end of the help text.
    const QString onlyOptions = QStringLiteral("%1 takes no options but --help and --version: what it works with is "
                                               "named in\nits settings file, %2, which its Setup key changes.")
                                    .arg(name, nativePath(settingsFilePath()));

    QCommandLineParser parser;
    // -platform is one unknown option, not eight.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("%1 keeps a dog-agility handler's library of course maps and of their dogs' results.\n"
                       "Its library is in the program folder %2: the database Courses1.mdb, its\n"
                       "backup Courses1_bak.mdb and the settings file Kestrova.cfg; the course pictures are\n"
                       "in the image folder that the settings name.\n\n")
            .arg(name, nativePath(programFolder()))
        + onlyOptions);
    // Our own help option: the standard one also offers --help-all, Qt's options, which are refused.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    // Added by hand instead of addHelpOption, so no --help-all is listed.
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();

    // parse, unlike process, never ends the program itself, so each outcome below returns its
    // status to main.
    if (!parser.parse(QCoreApplication::arguments())) {
        print(stderr, QStringLiteral("%1: %2\n%3\n").arg(name, parser.errorText(), onlyOptions));
        return 1;
    }
    // Any positional argument is refused; only the first is named.
    if (!parser.positionalArguments().isEmpty()) {
        print(stderr, QStringLiteral("%1: unexpected argument '%2'.\n%3\n")
                          .arg(name, parser.positionalArguments().first(), onlyOptions));
        return 1;
    }
    // Checked before the version, so help wins when both are given.
    if (parser.isSet(help)) {
        print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        print(stdout, name + QLatin1Char(' ') + QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        return 0;
    }
    // Neither option given: the program goes on to start.
    return std::nullopt;
}
