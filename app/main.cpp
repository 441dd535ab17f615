#include <QApplication>
#include <QDir>
#include <QFile>

#include "app/command_line.h"
#include "ledger/place/ledger_folder.h"
#include "ledger/session/session.h"
#include "store/record_store.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/qt_translations.h"

// Wires the program: the session owns the ledger in the ledger's folder (ledger_folder.h: beside
// the program, the remembered one, the user's data folder, or --data; never the working
// directory), the window shows it. The session is made first and goes last, so the store is
// closed after the window has gone.
int main(int argc, char** argv) {
    // Decided before any application object exists: a command needs no display.
    if (app::wantsCommand(argc, argv)) return app::runCommand(argc, argv);
    QApplication app(argc, argv);
    ui::installQtTranslations(app);
    store::setFatalHandler(&ui::fatalStop);
    const std::shared_ptr<store::FileAccess> files = store::posixFileAccess();
    const ledger::LedgerPlace place = ledger::placeLedger(
        *files, QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString(),
        app::dataOption(argc, argv), ledger::processEnvironment());
    store::PathInfo folder;
    if (files->stat(place.choice.folder, folder) != store::Status::Ok ||
        folder.kind != store::PathKind::Folder) {
        ui::showMessageBox(nullptr, {QStringLiteral("找不到账本所在的文件夹：\n%1")
                                         .arg(QDir::toNativeSeparators(QFile::decodeName(
                                             QByteArray::fromStdString(place.choice.folder)))),
                                     ui::kPromptTitle, ledger::MessageIcon::Error, false});
        return 1;
    }
    ledger::Session session(place.choice.folder, files);
    ui::WindowHooks hooks;
    hooks.folder.source = place.choice.source;
    hooks.folder.startNotice = place.notice;
    ui::MainWindow window(session, hooks);
    window.show();
    return app.exec();
}
