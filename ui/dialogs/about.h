/*
 * Declares the About dialog, whose widgets are public pointers that stay null until the
 * constructor builds them, and the web site and author texts, taken from project-wide macros as
 * constants that the dialog shows and the link opens.
 */
#pragma once
// The About window: name, version, author, web site and release date.
#include "project_info.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace SBFManager {

inline constexpr char kWebSite[] = SBF_WEB_SITE;
inline constexpr char kAuthor[] = SBF_AUTHOR;

class About : public QDialog {
    Q_OBJECT

public:
    explicit About(QWidget* parent = nullptr);

    QFrame* panel1 = nullptr;
    QPushButton* buttonOk = nullptr;
    QLabel* labelVersion = nullptr;
    QLabel* linkLabelURL = nullptr;
    QLabel* labelAuthor = nullptr;
    QLabel* labelURL = nullptr;
    QLabel* labelAuthorName = nullptr;
    QLabel* labelRelease = nullptr;
    QLabel* labelReleaseDate = nullptr;
    QLabel* pictureBox1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void InitializeComponent();
    void buttonOk_Click();
    void linkLabelURL_LinkClicked();
};

} // namespace SBFManager
