// A web address opened in the desktop's browser: only an http or https address with a host.
#include "Funcoes.h"

#include <QDesktopServices>
#include <QUrl>

bool Abre_Link(const QString &caminho)
{
    const QUrl url(caminho.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) || url.host().isEmpty())
        return false;
    Ampulheta ampulheta;
    return QDesktopServices::openUrl(url);
}
