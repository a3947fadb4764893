/*
 * Lets the user edit a layout file as text and insert placeholders built from a code table. The
 * table is read first, since without it there is nothing to offer and the editor does not open. F4
 * leads from picking a row, through a one-key question, to `placeholderFor`, whose text goes in at
 * the cursor. Saving happens only after the dialog has closed, in the loop of `xEditFmt`.
 */
#include "library/controls/layout_editor.h"

#include "library/basics.h"
#include "library/code_pages.h"
#include "library/controls/cursor_windows.h"
#include "library/files.h"
#include "platform/values/text.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace telvoran {

namespace {

/// A question that the next key answers.
class KeyQuestion final : public QDialog {
public:
    KeyQuestion(const QString& text, QWidget* parent) : QDialog(parent)
    {
        setWindowTitle("xEditFmt");
        (new QVBoxLayout(this))->addWidget(new QLabel(text));
    }

    QString answer()
    {
        exec();
        return m_key;
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Keys without text, such as Shift or an arrow, leave the question open. Escape has text,
        // so it counts as an answer here instead of cancelling.
        m_key = event->text();
        if (!m_key.isEmpty())
            accept();
    }

private:
    QString m_key;
};

class LayoutEditor final : public QDialog {
public:
    LayoutEditor(const QString& file, Cursor codes)
        : QDialog(QApplication::activeModalWidget()), m_codes(std::move(codes)), m_text(new QPlainTextEdit)
    {
        setWindowTitle(file);
        resize(860, 560);
        m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
        // The printer's control codes are in no visible character set: every byte must come back.
        m_text->setPlainText(fromWindows1252(ReadStringfromFile(file)));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_text);
        layout->addWidget(new QLabel("F4 inserta un código. Los cambios se guardan al cerrar."));
    }

    // Loading the text clears this flag, so only later edits set it.
    [[nodiscard]] bool isModified() const { return m_text->document()->isModified(); }

    [[nodiscard]] QByteArray bytes() const
    {
        // The raw text keeps non-breaking spaces, which `toPlainText` would turn into plain ones,
        // changing byte 0xA0. It marks line ends with paragraph separators, hence the replacement.
        return toWindows1252(m_text->document()->toRawText().replace(QChar::ParagraphSeparator, "\r\n"));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // The text box has no use for F4 and lets it pass up to the dialog.
        if (event->key() == Qt::Key_F4)
            selitem();
        else
            QDialog::keyPressEvent(event);
    }

private:
    void selitem()
    {
        const auto chosen = browse(m_codes, "Códigos", true);
        if (!chosen)
            return;
        const QString key = KeyQuestion("Siempre o sólo papel Blanco (S|B) -> ", this).answer();
        // Any answer but S, in either case, gives the round brackets, and so does closing the
        // question without a key.
        m_text->insertPlainText(placeholderFor(m_codes.records()[*chosen], key.toUpper() == u"S"));
    }

    Cursor m_codes;
    QPlainTextEdit* m_text;
};

} // namespace

QString placeholderFor(const Cursor::Record& row, bool printsAlways)
{
    const QString code = trimBlanks(textOf(row.at(0)));
    const qint64 width = row.size() < 4 ? 0 : std::get<Decimal>(xcast(row[3], TypeLetter::Number)).toInteger();
    // The brackets take two places of the width: 10 leaves 8 for the code. Below 4, or in a row
    // without a fourth field, the code stands at its own length.
    const QString inside = width >= 4 ? fit(code, width - 2) : code;
    return printsAlways ? u'[' + inside + u']' : u'(' + inside + u')';
}

void xEditFmt(Context& ctx, PassThrough* xhandler, const QString& layoutName, const QString& codeTable)
{
    Operator& op = ctx.op;
    auto read = readTable(xhandler, codeTable, ctx.clock.now(), "codigo");
    auto* codes = std::get_if<Cursor>(&read);
    if (!codes || codes->fields().empty()) {
        op.messageBox("No se pudo traer la información", "xEditFmt", BoxIcon::Stop);
        return;
    }
    // Ordered by the code where the table has that field, otherwise by its first one; the check
    // above ensures that there is one.
    codes->xindexon(codes->placeOf("codigo") ? "codigo" : codes->fields().front().name);

    const QString file = realPath(trimBlanks(layoutName) + ".fmt");
    LayoutEditor editor(file, std::move(*codes));
    // Closing only hides the dialog, so after a failed write and a No it opens again with the
    // edits still in it.
    do
        editor.exec();
    while (editor.isModified() && !writeFile(file, editor.bytes())
           && askYN(op, "No se pudo guardar " + file + ". ¿Descarta los cambios?") == Answer::No);
}

} // namespace telvoran
