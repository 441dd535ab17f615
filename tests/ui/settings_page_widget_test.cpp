// The settings page: categories added to and removed from the settings file through the
// category box.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "ledger/entries/ledger_schema.h"
#include "ledger/settings/settings_file.h"
#include "store/record_store.h"
#include "tests/ui/window_fixture.h"

namespace ui {
namespace {

TEST_F(SettingsPageTest, SettingsPageAddsAndRemovesCategories) {
    start();
    clickToolbar(ToolbarSlot::Settings);
    auto* box = find<QComboBox>("组合框4");
    box->setFocus();
    typeText(box, QStringLiteral("工资收入"));
    clickButton("按钮1");
    box->setEditText(QString());
    typeText(box, QStringLiteral("生活开支"));
    clickButton("按钮1");
    EXPECT_EQ(u8(box->currentText()), "");  // emptied for the next name
    EXPECT_EQ(u8(window->statusText(4)), "已添加类别：生活开支");
    ASSERT_EQ(box->count(), 2);
    const std::string ini = nativePath("pz.ini");
    EXPECT_EQ(ledger::readProfileString(*store::systemFileAccess(), ini, sample::gbk("总"), "1"),
              "2");
    EXPECT_EQ(ledger::readProfileString(*store::systemFileAccess(), ini, sample::gbk("类"), "1"),
              sample::gbk("工资收入"));
    EXPECT_EQ(ledger::readProfileString(*store::systemFileAccess(), ini, sample::gbk("类"), "2"),
              sample::gbk("生活开支"));

    // The day page offers the new expense category at its next refresh.
    clickToolbar(ToolbarSlot::Expense);
    ASSERT_EQ(find<QComboBox>("组合框2")->count(), 1);
    EXPECT_EQ(u8(find<QComboBox>("组合框2")->currentText()), "生活开支");

    clickToolbar(ToolbarSlot::Settings);
    box->setEditText(QStringLiteral("工资收入"));
    answers = {false};
    clickButton("按钮2");
    EXPECT_EQ(box->count(), 2);
    answers = {true};
    clickButton("按钮2");
    ASSERT_EQ(box->count(), 1);
    EXPECT_EQ(u8(box->itemText(0)), "生活开支");
    EXPECT_EQ(ledger::readProfileString(*store::systemFileAccess(), ini, sample::gbk("总"), "1"),
              "1");
    EXPECT_EQ(ledger::readProfileString(*store::systemFileAccess(), ini, sample::gbk("类"), "1"),
              sample::gbk("生活开支"));
    EXPECT_NE(u8(messages.back().text).find("工资收入"), std::string::npos);
}

// A plain name is added to the mode chosen beside the box, stored with the mode's word so that
// every program reading the file puts it there; Enter adds as the button does and the box
// empties. The query page's filter follows the list, its fixed items first.
TEST_F(SettingsPageTest, APlainNameIsAddedToTheChosenModeByEnter) {
    start();
    clickToolbar(ToolbarSlot::Settings);
    auto* box = find<QComboBox>("组合框4");
    box->setFocus();
    typeText(box, QStringLiteral("餐饮"));
    QTest::keyClick(box, Qt::Key_Return);  // 开支 is chosen at first
    settle();
    EXPECT_TRUE(box->currentText().isEmpty());
    QTest::mouseClick(find<QRadioButton>("单选框_收入"), Qt::LeftButton);
    box->setFocus();
    typeText(box, QStringLiteral("工资"));
    QTest::keyClick(box, Qt::Key_Enter);
    settle();
    box->setFocus();
    typeText(box, QStringLiteral("人情开支"));  // its own word decides, whatever is chosen
    QTest::keyClick(box, Qt::Key_Return);
    settle();
    EXPECT_TRUE(messages.empty());
    const std::string ini = nativePath("pz.ini");
    auto stored = [&](const char* k) {
        return ledger::readProfileString(*store::systemFileAccess(), ini, sample::gbk("类"), k);
    };
    EXPECT_EQ(stored("1"), sample::gbk("餐饮开支"));
    EXPECT_EQ(stored("2"), sample::gbk("工资收入"));
    EXPECT_EQ(stored("3"), sample::gbk("人情开支"));

    auto* filter = find<QComboBox>("组合框3");
    std::vector<std::string> items;
    for (int i = 0; i < filter->count(); ++i) items.push_back(u8(filter->itemText(i)));
    EXPECT_EQ(items, (std::vector<std::string>{"全部数据", "其它开支", "家庭添置", "生活开支",
                                               "餐饮开支", "工资收入", "人情开支"}));
    // A chosen filter stays chosen while the list changes around it; a removed one gives way to
    // 全部数据.
    clickToolbar(ToolbarSlot::Query);
    filter->setFocus();
    for (int i = 0; i < 5; ++i) QTest::keyClick(filter, Qt::Key_Down);
    EXPECT_EQ(session->filterList().selectedText(), sample::gbk("工资收入"));
    clickToolbar(ToolbarSlot::Settings);
    box->setEditText(QStringLiteral("餐饮开支"));
    answers = {true};
    clickButton("按钮2");
    EXPECT_EQ(filter->count(), 6);
    EXPECT_EQ(u8(filter->currentText()), "工资收入");
    box->setEditText(QStringLiteral("工资收入"));
    answers = {true};
    clickButton("按钮2");
    EXPECT_EQ(filter->count(), 5);
    EXPECT_EQ(u8(filter->currentText()), "全部数据");

    // The day page offers the plain names in their modes.
    clickToolbar(ToolbarSlot::Expense);
    EXPECT_EQ(u8(find<QComboBox>("组合框2")->currentText()), "人情开支");
}

// Names already there, empty names and names with control characters are refused with a message
// that says why; the typed name stays for mending, and the file, the box and the list stay.
TEST_F(SettingsPageTest, RefusedNamesSayWhyAndChangeNothing) {
    start();
    clickToolbar(ToolbarSlot::Settings);
    auto* box = find<QComboBox>("组合框4");
    typeText(box, QStringLiteral("工资收入"));
    clickButton("按钮1");
    const QByteArray before = fileBytes(path("pz.ini"));
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"", "请先写上类别的名称，例如“餐饮”。"},
        {"  ", "请先写上类别的名称，例如“餐饮”。"},
        {"工资收入", "已有类别“工资收入”，没有再添加。"},
        {" 工资收入 ", "已有类别“工资收入”，没有再添加。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        box->setEditText(QString());
        box->setFocus();
        typeText(box, QString::fromUtf8(c.name));
        QTest::keyClick(box, Qt::Key_Return);
        settle();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(u8(messages[0].text), c.message);
        EXPECT_FALSE(messages[0].yesNo);
        EXPECT_EQ(u8(box->currentText()), c.name);
        EXPECT_EQ(fileBytes(path("pz.ini")), before);
        EXPECT_EQ(box->count(), 1);
        EXPECT_EQ(find<QListView>("列表框_类别")->model()->rowCount(), 1);
    }
    // 零花钱 in income mode is 零花钱收入: no name is refused for lacking the word.
    QTest::mouseClick(find<QRadioButton>("单选框_收入"), Qt::LeftButton);
    box->setEditText(QStringLiteral("零花钱"));
    clickButton("按钮1");
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(u8(box->itemText(1)), "零花钱收入");
}

// The list beside the box shows every category; one chosen there is removed by 删除 or by the
// Delete key, from the list, the box and the file.
TEST_F(SettingsPageTest, CategoryListShowsAndRemovesCategories) {
    seed({});
    start();
    clickToolbar(ToolbarSlot::Settings);
    auto* list = find<QListView>("列表框_类别");
    auto* box = find<QComboBox>("组合框4");
    const std::vector<const char*> week = sample::weekCategories();
    ASSERT_EQ(list->model()->rowCount(), static_cast<int>(week.size()));
    ASSERT_GE(week.size(), 3u);
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        EXPECT_EQ(u8(list->model()->index(i, 0).data().toString()), week[i]);
    }
    EXPECT_FALSE(list->accessibleName().isEmpty());

    // Chosen with the mouse, removed by the button after the question.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(1, 0)).center());
    const QString second = list->model()->index(1, 0).data().toString();
    EXPECT_EQ(box->currentText(), second);
    messages.clear();
    clickButton("按钮2");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].yesNo);
    ASSERT_EQ(list->model()->rowCount(), static_cast<int>(week.size()) - 1);
    EXPECT_NE(list->model()->index(1, 0).data().toString(), second);
    const std::string ini = nativePath("pz.ini");
    EXPECT_EQ(ledger::readCategoryCount(ledger::Categories{ini}),
              static_cast<int32_t>(week.size()) - 1);

    // Chosen with the keyboard, removed by the Delete key; a No keeps it.
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    const QString first = list->model()->index(0, 0).data().toString();
    answers = {false};
    QTest::keyClick(list, Qt::Key_Delete);
    settle();
    EXPECT_EQ(list->model()->rowCount(), static_cast<int>(week.size()) - 1);
    QTest::keyClick(list, Qt::Key_Delete);
    settle();
    ASSERT_EQ(list->model()->rowCount(), static_cast<int>(week.size()) - 2);
    EXPECT_NE(list->model()->index(0, 0).data().toString(), first);
    EXPECT_EQ(ledger::readCategoryCount(ledger::Categories{ini}),
              static_cast<int32_t>(week.size()) - 2);
}

// Without categories the day page's category box says so in a few words, with a tooltip saying
// where to add them, and starting writes no settings file. The hint goes once a category of the
// mode exists.
TEST_F(SettingsPageTest, FirstStartPointsToTheSettingsPageAndWritesNoSettings) {
    start();
    auto* category = find<QComboBox>("组合框2");
    EXPECT_EQ(category->count(), 0);
    EXPECT_EQ(u8(category->placeholderText()), "无类别");
    EXPECT_EQ(u8(category->toolTip()), "类别可在设置页添加");
    EXPECT_EQ(category->currentIndex(), -1);
    EXPECT_FALSE(QFileInfo::exists(path("pz.ini")));
    clickToolbar(ToolbarSlot::Expense);
    clickToolbar(ToolbarSlot::Query);
    clickToolbar(ToolbarSlot::Settings);
    EXPECT_FALSE(QFileInfo::exists(path("pz.ini")));

    auto* box = find<QComboBox>("组合框4");
    typeText(box, QStringLiteral("生活开支"));
    clickButton("按钮1");
    clickToolbar(ToolbarSlot::Expense);
    ASSERT_EQ(category->count(), 1);
    EXPECT_EQ(category->currentIndex(), 0);
    EXPECT_EQ(u8(category->currentText()), "生活开支");
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A ledger of its own in `folder`, as another computer or an earlier move left it.
void ledgerIn(const QString& folder, const std::vector<sample::Entry>& entries) {
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string path = native(folder + QStringLiteral("/Database.edb"));
    ASSERT_EQ(ledger::writeEmptyDatabase(*store::systemFileAccess(), path), store::Status::Ok);
    store::RecordStore s;
    ASSERT_TRUE(s.open(path));
    for (const auto& e : entries) ASSERT_TRUE(sample::append(s, e));
    s.close();
}

// 更改位置... copies the ledger into the chosen folder and, once the copies are checked, works
// there: the page names the new place, the choice is remembered, the old files stay as they were
// and the next entry goes to the new ledger.
TEST_F(SettingsPageTest, ChangeFolderMovesTheLedgerAndRemembersTheChoice) {
    seed(sample::week());
    start();
    clickToolbar(ToolbarSlot::Settings);
    QTemporaryDir elsewhere;
    chosenFolder = elsewhere.path() + QStringLiteral("/账本");
    const QByteArray before = fileBytes(path("Database.edb"));
    const QByteArray settingsBefore = fileBytes(path("pz.ini"));
    messages.clear();
    clickButton("按钮_更改位置");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(u8(messages[0].text).find("检查无误"), std::string::npos) << u8(messages[0].text);
    EXPECT_NE(messages[0].text.indexOf(dir.path()), -1);  // where the old files still are
    EXPECT_EQ(session->runDirectory(), native(chosenFolder));
    EXPECT_EQ(remembered, std::vector<std::string>{native(chosenFolder)});
    EXPECT_NE(labelText("标签_账本位置").indexOf(chosenFolder), -1);
    EXPECT_EQ(fileBytes(chosenFolder + QStringLiteral("/pz.ini")), settingsBefore);

    clickToolbar(ToolbarSlot::Expense);
    const int rows = dayModel()->rowCount();
    EXPECT_EQ(rows, 2);  // the day's expenses, read from the copy
    addByKeys(QStringLiteral("午饭"), QStringLiteral("12"));
    EXPECT_EQ(dayModel()->rowCount(), rows + 1);
    EXPECT_EQ(fileBytes(path("Database.edb")), before);
    EXPECT_NE(fileBytes(chosenFolder + QStringLiteral("/Database.edb")), before);
}

// A folder that holds a ledger already is opened, not written over, and only after a 是: the
// question's default 否 leaves everything as it was.
TEST_F(SettingsPageTest, AChosenFolderWithALedgerIsOpenedOnlyAfterAYes) {
    seed(sample::week());
    start();
    clickToolbar(ToolbarSlot::Settings);
    QTemporaryDir elsewhere;
    chosenFolder = elsewhere.path();
    ledgerIn(chosenFolder, {{false, 2024, 3, 5, "09时00分", "车费", 4, "", "生活开支"}});
    const QByteArray theirs = fileBytes(chosenFolder + QStringLiteral("/Database.edb"));
    messages.clear();
    answers = {false};
    clickButton("按钮_更改位置");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].yesNo);
    EXPECT_NE(messages[0].text.indexOf(chosenFolder), -1);
    EXPECT_EQ(session->runDirectory(), runDirectory());
    EXPECT_TRUE(remembered.empty());

    answers = {true};
    clickButton("按钮_更改位置");
    EXPECT_EQ(session->runDirectory(), native(chosenFolder));
    EXPECT_EQ(remembered, std::vector<std::string>{native(chosenFolder)});
    clickToolbar(ToolbarSlot::Expense);
    ASSERT_EQ(dayModel()->rowCount(), 1);
    EXPECT_EQ(fileBytes(chosenFolder + QStringLiteral("/Database.edb")), theirs);
    EXPECT_FALSE(QFileInfo::exists(chosenFolder + QStringLiteral("/pz.ini")));  // nothing copied

    // Choosing the folder in use again changes nothing.
    messages.clear();
    clickButton("按钮_更改位置");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(messages[0].yesNo);
    EXPECT_EQ(session->runDirectory(), native(chosenFolder));
}

// A move that cannot be made says why, and the ledger in use stays the old one.
TEST_F(SettingsPageTest, AMoveThatFailsSaysWhyAndKeepsTheLedgerInUse) {
    seed(sample::week());
    start();
    clickToolbar(ToolbarSlot::Settings);
    QTemporaryDir elsewhere;
    chosenFolder = elsewhere.path();
    QFile taken(chosenFolder + QStringLiteral("/Recycle.edb"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    // A bin beside the old ledger, so the move has one to copy.
    QFile bin(path("Recycle.edb"));
    ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
    bin.write("bin");
    bin.close();
    messages.clear();
    clickButton("按钮_更改位置");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, ledger::MessageIcon::Error);
    EXPECT_NE(u8(messages[0].text).find("账本没有移动"), std::string::npos);
    EXPECT_NE(messages[0].text.indexOf(QStringLiteral("Recycle.edb")), -1);
    EXPECT_EQ(session->runDirectory(), runDirectory());
    EXPECT_TRUE(remembered.empty());
    EXPECT_EQ(QDir(chosenFolder).entryList(QDir::Files), QStringList{"Recycle.edb"});
}

// Beside the program the ledger goes with the program: no move is offered, and the button says
// why; a remembered folder that was gone at the start is told once the window is up.
TEST_F(SettingsPageTest, PortableUseOffersNoMoveAndTheStartTellsOfAFolderGone) {
    folderHooks.source = ledger::FolderSource::Portable;
    folderHooks.startNotice = "上次选择的账本位置现在无法使用";
    start();
    auto* button = find<QPushButton>("按钮_更改位置");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(button->accessibleDescription().isEmpty());
    EXPECT_FALSE(button->accessibleName().isEmpty());
    EXPECT_FALSE(find<QLabel>("标签_账本位置")->accessibleName().isEmpty());
    EXPECT_NE(labelText("标签_账本位置").indexOf(QStringLiteral("便携")), -1);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(u8(messages[0].text), "上次选择的账本位置现在无法使用");
}

}  // namespace
}  // namespace ui
