#pragma once
//------------------------------------------------------------------------------
//  Finds the texts of a shown window that do not fit: a label, button, group
//  box, tab, header section, item, combo box or menu entry whose text, measured
//  with its own font the way Qt lays it out, is wider than the room the widget
//  gives it (or that Qt would elide), a word-wrapped label taller than its
//  widget, a path field that neither shows its start nor carries the whole text
//  as tooltip, and a scroll area that scrolls sideways.
//------------------------------------------------------------------------------
#include <QList>
#include <QString>
#include <QStringList>

class QMenu;
class QWidget;

namespace vel_testing {

struct TextFitProblem {
    QString widget;  ///< class and object names from the window down
    QString text;
    int needed = 0;  ///< pixels the text needs
    int room = 0;    ///< pixels it has
    QString what;    ///< which check failed
};

class TextFitInspector {
public:
    /// every problem among the visible widgets of a window (the window included)
    static QList<TextFitProblem> inspect(QWidget* window);
    /// the entries of a menu that is shown
    static QList<TextFitProblem> inspectMenu(QMenu* menu);
    /// the texts a reader sees in a window or a shown menu: captions, items, headers, tabs, titles
    static QStringList shownTexts(QWidget* window);
    /// one line per problem
    static QString describe(const QList<TextFitProblem>& problems);
};

}  // namespace vel_testing
