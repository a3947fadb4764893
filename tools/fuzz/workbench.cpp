#include "fuzz/workbench.h"

#include "einvoice/issuing/issuing.h"
#include "einvoice/store/cfe_record.h"
#include "library/xml_text.h"
#include "sandbox/outside_world.h"
#include "sandbox/sales.h"
#include "tables/installation.h"

#include <QDirIterator>

namespace telvoran::fuzz {

void require(bool holds, const QString& otherwise)
{
    if (!holds)
        throw Violation(otherwise);
}

Workbench::Workbench()
{
    clock.time.date = company.today();
    sandbox::StandIn(folder.path()).configure(settings);
    // The mail servers of the fuzz targets speak no TLS.
    settings.set("MailWithoutTls", "1");
    require(!store.makeSubFolders(), "EFACTUR cannot be made");
    settle();
}

/// No mail leaves: nothing listens on port 0.
void Workbench::settle()
{
    setCompany({EMPRES::EmprWeb("127.0.0.1:0")});
    m_namesOutside = namesOutsideTheTree();
}

void Workbench::setCompany(const ColumnValues& values)
{
    ctx.db.update(values, {EMPRES::Cod_empres(ownCompany)});
    ctx.db.commit();
}

void Workbench::clear()
{
    // Folders stay and files go, hidden ones too. Of the operator's lists just the statuses are
    // emptied: errors, messages and questions stay, so requireUndisturbed() still reports a box
    // that came up before.
    QDirIterator files(store.waiting.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        QFile::remove(files.next());
    op.statuses.clear();
}

QStringList Workbench::namesOutsideTheTree() const
{
    // The mailbox reader keeps its memory of the server's messages beside the tree, and the daemon its record of
    // what it signed.
    QStringList names = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    names.removeOne(QStringLiteral("mailbox-ids.txt"));
    names.removeOne(QString::fromLatin1(CfeRecord::fileName));
    return names;
}

void Workbench::requireUndisturbed() const
{
    const QStringList boxes = op.errors + op.messages + op.questions;
    require(boxes.isEmpty(), "a box holds the daemon: " + boxes.join(u'\n'));
    // The lists hold the names of one folder level, so a changed content goes unseen and a renamed
    // file counts.
    require(namesOutsideTheTree() == m_namesOutside, "a file outside EFACTUR came or went");
}

std::vector<QByteArray> Workbench::contentsOf(const StoreFolder& folder, const QString& mask)
{
    std::vector<QByteArray> contents;
    for (const FileEntry& file : folder.list(mask))
        contents.push_back(folder.read(file.name));
    return contents;
}

std::vector<QByteArray> Workbench::sampleEnvelopes()
{
    clear();
    for (const sandbox::Sale& sale : sandbox::salesOfADay()) {
        sandbox::addSale(ctx.db, clock.today(), sale);
        penviacfe(ctx, sale.key);
    }

    const QString sample = QString::fromUtf8(parseMail(sampleMail()).attachments.at(0).bytes);
    const QString item = gettoken(sample, "CFE_Adenda");
    std::vector<QByteArray> envelopes{sample.toUtf8(), QString(sample).replace(item, item + item).toUtf8()};
    for (const QByteArray& own : contentsOf(store.waiting)) {
        const QString cfe = gettoken(QString::fromUtf8(own), "CFE");
        // The signature and certificate can be cut out only after the CFE has been put in, since
        // the first is looked up in that CFE.
        QString envelope = QString(sample).replace(gettoken(item, "CFE"), cfe);
        // Nothing reads the signature or the certificate, so changes to them would be wasted.
        envelope.remove(gettoken(cfe, "Signature")).remove(gettoken(sample, "X509Certificate"));
        envelopes.push_back(envelope.toUtf8());
    }
    return envelopes;
}

QByteArray Workbench::sampleMail()
{
    sandbox::OutsideWorld world(company);
    world.mailSupplierInvoice(1, clock.today());
    // Points the company's mail back at port 0 and takes the names anew, so that what the outside
    // world left in the folder is no disturbance.
    settle();
    return world.mailbox.messages().at(0);
}

} // namespace telvoran::fuzz
