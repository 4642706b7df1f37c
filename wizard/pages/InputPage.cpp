#include "InputPage.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

#include "DocumentKinds.h"
#include "NativePaths.h"
#include "PathHelpers.h"
#include "WizardDialogs.h"

namespace glimmer::wizard {

InputPage::InputPage(WizardDialogs& dialogs, QWidget* parent)
    : PageFrame(QStringLiteral("picFrameInput"),
                {QStringLiteral("Input & Output"),
                 QStringLiteral("What document do you want to extract images from, and where should the "
                                "wizard place the extracted image files?")},
                parent),
      dialogs_(dialogs) {
    QGridLayout* grid = MakeGrid(14, 10, 6);

    QLabel* documentCaption = MakeLabel(QStringLiteral("&Document:"), QStringLiteral("Label4"));
    grid->addWidget(documentCaption, 0, 0, 1, 2);
    txtInput_ = new QLineEdit(this);
    txtInput_->setObjectName(QStringLiteral("txtInput"));
    txtInput_->setToolTip(QStringLiteral(
        "This is the document you want to extract images from. Most common document formats are "
        "supported."));
    // Dropped files go to the page, not into the text.
    txtInput_->setAcceptDrops(false);
    txtInput_->installEventFilter(this);
    grid->addWidget(txtInput_, 1, 0);
    documentCaption->setBuddy(txtInput_);
    cmdInput_ = MakeBrowseButton(
        QStringLiteral("cmdInput"),
        QStringLiteral("Browse to select the document file you want to extract images from..."));
    grid->addWidget(cmdInput_, 1, 1);

    const std::string_view caption = kSupportedFormatsCaption;
    QLabel* formats =
        MakeText(QString::fromUtf8(caption.data(), qsizetype(caption.size())));
    formats->setObjectName(QStringLiteral("Label33"));
    formats->setProperty("secondaryText", true);  // greyed by the window
    grid->addWidget(formats, 2, 0, 1, 2);
    grid->setRowMinimumHeight(3, 14);

    QLabel* outputCaption = MakeLabel(QStringLiteral("&Output folder:"), QStringLiteral("Label8"));
    grid->addWidget(outputCaption, 4, 0, 1, 2);
    txtOutput_ = new QLineEdit(this);
    txtOutput_->setObjectName(QStringLiteral("txtOutput"));
    txtOutput_->setToolTip(QStringLiteral("This is the folder where all extracted images are saved."));
    txtOutput_->setAcceptDrops(false);
    grid->addWidget(txtOutput_, 5, 0);
    outputCaption->setBuddy(txtOutput_);
    cmdOutput_ = MakeBrowseButton(QStringLiteral("cmdOutput"),
                                  QStringLiteral("Browse for a folder to save the extracted images in..."));
    grid->addWidget(cmdOutput_, 5, 1);

    chkCreateFolders_ = new QCheckBox(QStringLiteral("Create a &folder here"), this);
    chkCreateFolders_->setObjectName(QStringLiteral("chkCreateFolders"));
    chkCreateFolders_->setToolTip(QStringLiteral("Select this to create a folder to save extracted files in"));
    picTooltip4_ = MakeHelpIcon(QStringLiteral("picTooltip4"));
    grid->addLayout(MakeOptionRow(chkCreateFolders_, picTooltip4_), 6, 0, 1, 2);
    grid->setRowStretch(7, 1);

    // Never shown; it keeps the base name of the pictures.
    txtBasename_ = new QLineEdit(this);
    txtBasename_->setObjectName(QStringLiteral("txtBasename"));
    txtBasename_->hide();

    connect(txtInput_, &QLineEdit::textChanged, this, &InputPage::completeChanged);
    connect(txtOutput_, &QLineEdit::textChanged, this, &InputPage::completeChanged);
    connect(txtBasename_, &QLineEdit::textChanged, this, &InputPage::completeChanged);
    connect(cmdInput_, &QToolButton::clicked, this, &InputPage::BrowseForDocument);
    connect(cmdOutput_, &QToolButton::clicked, this, [this] { dialogs_.ChooseOutputFolder(txtOutput_); });
}

bool InputPage::isComplete() const {
    try {
        return !txtInput_->text().isEmpty() && !txtOutput_->text().isEmpty() &&
               FileExists(ToNative(txtInput_->text()));
    } catch (...) {
        return false;
    }
}

void InputPage::TakeDocument(const QString& path, bool deriveFields) {
    const QString trimmed = path.trimmed();
    const QFileInfo info(trimmed);
    // Hidden files (a leading dot) are no documents to take, and a path
    // without a dot or a folder part names none either.
    if (!info.isFile() || info.isHidden()) return;
    if (!trimmed.contains(QLatin1Char('.')) || !trimmed.contains(QLatin1Char('/'))) return;
    txtInput_->setText(trimmed);
    // Only what the user types is derived again when the field is left; a
    // path the program put there keeps the output folder chosen since.
    txtInputFocusText_ = trimmed;
    if (deriveFields) {
        const std::string native = ToNative(trimmed);
        txtBasename_->setText(FromNative(GetBaseName(native)));
        txtOutput_->setText(FromNative(GetParentFolder(native)));
    }
}

void InputPage::TakeDroppedDocument(const QMimeData* data) {
    if (!data || !data->hasUrls()) return;
    const QList<QUrl> urls = data->urls();
    if (urls.size() > 1) {
        dialogs_.Message(QMessageBox::Warning, QStringLiteral("You can only drop one file at a time..."));
        return;
    }
    if (urls.size() == 1) TakeDocument(urls.first().toLocalFile(), true);
}

void InputPage::setInputText(const QString& text) {
    txtInput_->setText(text);
    txtInputFocusText_ = text;
}

void InputPage::BrowseForDocument() {
    // An empty field starts in the folder used last (else the documents
    // folder); otherwise the dialog opens where the current document lies.
    const QString start = txtInput_->text().isEmpty()
                              ? dialogs_.StartFolder()
                              : FromNative(GetParentFolder(ToNative(txtInput_->text())));
    const QString path = dialogs_.OpenDocument(start);
    if (path.isEmpty()) return;
    BusyPointer busy;
    dialogs_.NoteFolder(FromNative(GetParentFolder(ToNative(path))));
    TakeDocument(path, true);
    emit completeChanged();
}

bool InputPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched != txtInput_) return PageFrame::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            txtInput_->text() != txtInputFocusText_) {
            // Enter after typing a path takes it as leaving the field would,
            // so that the same Enter finds Next enabled and presses it.
            txtInputFocusText_ = txtInput_->text();
            TakeDocument(txtInput_->text(), true);
            emit completeChanged();
        }
    } else if (event->type() == QEvent::FocusIn) {
        txtInputFocusText_ = txtInput_->text();
    } else if (event->type() == QEvent::FocusOut) {
        // A typed or pasted path refreshes the derived fields; leaving
        // the field unchanged keeps a chosen output folder.
        if (txtInput_->text() != txtInputFocusText_) TakeDocument(txtInput_->text(), true);
    }
    return PageFrame::eventFilter(watched, event);
}

}  // namespace glimmer::wizard
