// Settings files named "-": standard input and standard output.

#include "cli/Cli.h"

#include "cli/Output.h"

using namespace settings;

SettingsSource Cli::loadSettings(const QString& path, std::optional<Family> svoFamily)
{
    if (!IsStandardStream(path))
        return LoadSettingsFile(path, svoFamily);
    const QString name = QStringLiteral("standard input");
    const QByteArray bytes = console_.readAll(kDocumentLimit + 1);
    if (bytes.trimmed().startsWith('{'))
        return DocumentSource(bytes, name);
    return ConfigSource(bytes, svoFamily, name);
}

void Cli::saveSettings(const QString& path, Family family, const ParamBlockBytes& block, const ServoDescription& servo)
{
    if (!IsStandardStream(path)) {
        SaveSettingsFile(path, family, block, servo);
        return;
    }
    // A document: a terminal or a pipe takes text.
    console_.out(QString::fromUtf8(ToJson(family, block, servo)));
}
