// The inspector reports what a reader would see cut, and only that.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "QtTestEnvironment.h"
#include "TextFitInspector.h"
#include "TranslationTable.h"

namespace {

using vel_testing::TextFitInspector;

// Initialised before main starts, so the environment is registered before a test body creates its
// first widget.
const ::testing::Environment* const kQt = vel_testing::AddQtTestEnvironment("layout_inspector_tests");

// Shared by nearly all cases, so the outcome depends on the room given and not on the wording.
const QString kLong = QStringLiteral("A caption far longer than the room it is given here");

// One widget and the expected verdict. The widget that build returns is the one placed in the
// window's layout; it may be a container around the widget under test.
struct Case {
    const char* name;
    std::function<QWidget*(QWidget* window)> build;  // puts one widget on the window
    bool cut;                                        // whether the inspector must report it
};

TEST(TextFitInspectorTest, ReportsCutTextsAndOnlyThose) {
    const Case cases[] = {
        {"label with room", [](QWidget* w) { return new QLabel(kLong, w); }, false},
        {"label too narrow",
         [](QWidget* w) {
             auto* l = new QLabel(kLong, w);
             l->setFixedWidth(60);
             return l;
         },
         true},
        {"wrapped label with lines to spare",
         [](QWidget* w) {
             auto* l = new QLabel(kLong, w);
             l->setWordWrap(true);
             // At 120 pixels the text wraps into several lines, and 200 pixels of height hold
             // them. Measured as a single line it would wrongly count as cut.
             l->setFixedSize(120, 200);
             return l;
         },
         false},
        {"wrapped label too short",
         [](QWidget* w) {
             auto* l = new QLabel(kLong, w);
             l->setWordWrap(true);
             // Same width as the case before, but 14 pixels of height cannot hold the wrapped
             // lines, so height alone decides here.
             l->setFixedSize(120, 14);
             return l;
         },
         true},
        {"wrapped Chinese label breaks between characters",
         [](QWidget* w) {
             // The sentence has no spaces. A measurement that broke lines at spaces alone would
             // see one word wider than 120 pixels and report a label that is fine.
             auto* l = new QLabel(QString::fromUtf8("提示：在性能强的电脑上增加任务线程数可以充分利用硬件资源。"), w);
             l->setWordWrap(true);
             l->setFixedSize(120, 300);
             return l;
         },
         false},
        {"button too narrow",
         [](QWidget* w) {
             auto* b = new QPushButton(kLong, w);
             b->setFixedWidth(80);
             return b;
         },
         true},
        {"label cut by its parent",
         [](QWidget* w) {
             auto* frame = new QWidget(w);
             frame->setFixedSize(80, 30);
             auto* l = new QLabel(kLong, frame);
             // The frame has no layout, so the label is given its full size by hand. Its own width
             // is then sufficient, and what cuts it is the 80 pixel wide parent.
             l->resize(l->sizeHint());
             return frame;
         },
         true},
        {"path field showing its end",
         [](QWidget* w) {
             auto* e = new QLineEdit(kLong, w);
             e->setFixedWidth(80);
             e->setToolTip(kLong);
             // Moves the cursor to the end without selecting, which scrolls the start out of view.
             // The tooltip is complete, so the hidden start is the one reason for a report.
             e->end(false);
             return e;
         },
         true},
        {"path field showing its start with tooltip",
         [](QWidget* w) {
             auto* e = new QLineEdit(kLong, w);
             e->setFixedWidth(80);
             e->setToolTip(kLong);
             // The text is still wider than the field, but its start is visible and the tooltip
             // carries the rest, which is accepted.
             e->setCursorPosition(0);
             return e;
         },
         false},
        {"path field without tooltip",
         [](QWidget* w) {
             auto* e = new QLineEdit(kLong, w);
             e->setFixedWidth(80);
             // The start is visible as in the case before; the absent tooltip is what must be
             // reported.
             e->setCursorPosition(0);
             return e;
         },
         true},
        {"tab too narrow",
         [](QWidget* w) {
             auto* t = new QTabWidget(w);
             t->addTab(new QWidget, kLong);
             // The limit applies to the tab and not to the bar, which has 300 pixels, so the tab's
             // caption is cut although the widget has space left.
             t->setStyleSheet("QTabBar::tab { max-width: 60px; }");
             t->setFixedWidth(300);
             return t;
         },
         true},
        {"scroll area scrolling sideways",
         [](QWidget* w) {
             auto* area = new QScrollArea(w);
             auto* content = new QWidget;
             // 600 pixels of content in a 200 pixel area force sideways scrolling, while the
             // height of 40 fits into 80.
             content->setFixedSize(600, 40);
             area->setWidget(content);
             area->setFixedSize(200, 80);
             return area;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for each case; it owns the built widget and deletes it at the end of the
        // turn.
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        // The alignment keeps the widget at its preferred size. Without it the layout could
        // stretch the widget and change the room being tested.
        layout->addWidget(c.build(&window), 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addStretch();
        window.resize(700, 320);
        window.show();
        // Widgets get their final geometry when the window is shown, so inspecting earlier would
        // measure provisional sizes.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const auto problems = TextFitInspector::inspect(&window);
        // Checks whether there is a problem, not which one; the description is printed on a
        // mismatch to tell them apart.
        EXPECT_EQ(!problems.isEmpty(), c.cut) << TextFitInspector::describe(problems).toStdString();
    }
}

TEST(TextFitInspectorTest, MenuEntriesOfAFixedWidthOrTooNarrowAreReported) {
    struct MenuCase {
        const char* name;
        const char* styleSheet;
        bool cut;
    };
    // A minimum width lets an entry grow to its text, whereas a fixed width holds it at 60 pixels
    // however long the caption is.
    const MenuCase cases[] = {
        {"plain menu", "", false},
        {"a minimum width", "QMenu::item { min-width: 60px; padding: 4px 20px; }", false},
        {"a fixed width", "QMenu::item { width: 60px; padding: 4px 20px; }", true},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        QMenu menu;
        menu.setStyleSheet(c.styleSheet);
        menu.addAction(kLong);
        // Adds a shortcut beside a short caption, so the two passing menus also show that a
        // shortcut does not cause a false report.
        menu.addAction(QStringLiteral("Short"))->setShortcut(QKeySequence("Ctrl+Shift+L"));
        // popup() returns at once, unlike exec(), so the test can go on to inspect the open menu.
        menu.popup(QPoint(100, 100));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        const auto problems = TextFitInspector::inspectMenu(&menu);
        EXPECT_EQ(!problems.isEmpty(), c.cut) << TextFitInspector::describe(problems).toStdString();
        menu.hide();
    }
}

TEST(TextFitInspectorTest, ShownSourceTextsWithADifferentTranslationAreUntranslated) {
    QTemporaryDir dir;
    const QString path = dir.filePath("zh.ts");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The XML reader turns &amp; into a plain ampersand, so the first source is loaded as
    // "Open(&O)...". The other two messages translate to themselves.
    file.write(
        u8R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context><name>A</name>
<message><source>Open(&amp;O)...</source><translation>打开(&amp;O)...</translation></message>
<message><source>Ctrl+O</source><translation>Ctrl+O</translation></message>
<message><source>Velmora Studio</source><translation>Velmora Studio</translation></message>
</context>
</TS>
)");
    // Flushes the text to disk before load() opens the path through its own QFile.
    file.close();
    vel_testing::TranslationTable table;
    QString error;
    ASSERT_TRUE(table.load(path, &error)) << error.toStdString();
    // Messages whose translation equals the source count as well.
    EXPECT_EQ(table.size(), 3);
    // Texts that stay the same in both languages are not flagged; a caption is compared without its mnemonic.
    EXPECT_EQ(table.untranslated({"Open(O)...", "Ctrl+O", "Velmora Studio", QString::fromUtf8("打开(&O)...")}),
              QStringList{"Open(O)..."});
    // A file that cannot be opened makes load() return false.
    EXPECT_FALSE(table.load(dir.filePath("missing.ts"), &error));
}

}  // namespace
