/*
 * Adapts the window program's argc and argv to the cli functions, converting them to UTF-8 on each
 * call, and supplies the report step that needs the toolkit. The QGuiApplication exists only while
 * one report runs.
 */
#include "app/command_line.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include "app/cli/command_line.h"
#include "app/cli/process_io.h"
#include "app/report_command.h"
#include "tamvelo_version.h"

namespace app {

bool wantsCommand(int argc, char** argv) {
    return cli::wantsCommand(cli::utf8Arguments(argc, argv));
}

std::optional<std::string> dataOption(int argc, char** argv) {
    return cli::dataOption(cli::utf8Arguments(argc, argv));
}

int runCommand(int argc, char** argv) {
    cli::Program program;
    program.window = true;
    // argc is captured by reference because QGuiApplication keeps a reference to it, which must
    // stay valid while the application object lives.
    program.report = [&argc, argv](const cli::ReportRequest& request) {
        // A report draws its pages with the fonts of the offscreen platform, which needs no
        // display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The platform is read when this object is built, so the variable has to be set before
        // this line.
        QGuiApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("tamvelo"));
        QCoreApplication::setApplicationVersion(QString::fromLatin1(tamvelo::kVersion));
        return runReport(request.store, request.days, request.category,
                         QString::fromStdString(request.pdfPath), request.folder, request.account);
    };
    return cli::runCommand(cli::utf8Arguments(argc, argv), program);
}

}  // namespace app
