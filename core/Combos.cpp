// Combo boxes filled from a query, and an item chosen by its identity or the start of its text.
#include "Funcoes.h"

#include "Kit.h"
#include "VbText.h"

#include <QComboBox>
#include <QCoreApplication>

bool Carrega_Combo(QComboBox *combo, const QString &sql, const QString &campoTexto, const QString &campoId,
                   const QVariantList &binds, bool ordenada)
{
    // The hourglass lasts for the whole load and is restored on every return.
    Ampulheta ampulheta;
    // Taken before clear() so the same text can be chosen again after the reload.
    const QString lembrado = combo->currentText();
    RecordSet rs;
    // If the read fails and the user gives up, the function returns before clear(), so the box
    // keeps its old items.
    if (!Tenta([&] { rs = Abre_Consulta(sql, binds); }))
        return false;
    combo->clear();
    // A blank or all-space campoId means the items carry no data.
    const bool comId = !campoId.trimmed().isEmpty();
    QVector<std::pair<QString, QVariant>> itens;
    itens.reserve(rs.recordCount());
    // The items go in together, sorted first in a sorted box.
    const auto poe = [&] {
        if (!ordenada) {
            for (const auto &[texto, id] : std::as_const(itens))
                combo->addItem(texto, id);
            return;
        }
        // The items are added in the index order that Kit::Ordem_Itens returns.
        for (int k : Kit::Ordem_Itens(itens))
            combo->addItem(itens[k].first, itens[k].second);
    };
    for (; !rs.eof(); rs.moveNext()) {
        // Each row is read under Tenta. A row with null text is skipped. A null identity throws
        // error 94, so the dialog asks whether to try again.
        bool ok = Tenta([&] {
            const QVariant texto = rs.value(campoTexto);
            if (texto.isNull())
                return;
            QVariant id;
            if (comId) {
                id = rs.value(campoId.trimmed());
                if (id.isNull())
                    throw OrvError(94, QStringLiteral("Invalid use of Null"));
            }
            itens.append({rs.text(campoTexto).trimmed(), id});
        });
        // If the user gives up on a row, the items gathered so far are added and true is returned,
        // without choosing the remembered text again.
        if (!ok) {
            poe();
            return true;
        }
    }
    poe();
    Seleciona_Combo(combo, lembrado);
    QCoreApplication::processEvents();
    return true;
}

void Seleciona_Combo(QComboBox *combo, const QVariant &valor)
{
    // Clears the choice first, so a value that matches nothing leaves no item chosen.
    combo->setCurrentIndex(-1);
    const QString v = valor.toString();
    if (v.isEmpty())
        return;
    // A numeric value is compared with each item's data as a number, so "7" chooses the item whose
    // data is 7 or 7.0. A number that is not found does not fall back to the text search.
    if (Vb::isNumeric(v)) {
        const double n = Vb::val(v);
        for (int i = 0; i < combo->count(); ++i) {
            const QVariant d = combo->itemData(i);
            if (d.isValid() && !d.isNull() && d.toDouble() == n) {
                combo->setCurrentIndex(i);
                return;
            }
        }
        return;
    }
    const QString alvo = v.toUpper();
    for (int i = 0; i < combo->count(); ++i) {
        // Compares prefixes without regard to case. "ab" chooses the first item that begins with
        // "AB", "Ab" or "ab".
        if (combo->itemText(i).left(v.size()).toUpper() == alvo) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    // An editable box shows the value even when no item begins with it.
    if (combo->isEditable())
        combo->setEditText(v);
}
