<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>GuideWindow</name>
    <message>
        <source>servoprog user guide</source>
        <translation>servoprog-Benutzerhandbuch</translation>
    </message>
    <message>
        <source>User guide</source>
        <translation>Benutzerhandbuch</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Closes the user guide (Escape)</source>
        <translation>Schließt das Benutzerhandbuch (Escape)</translation>
    </message>
    <message>
        <source>The user guide was not found</source>
        <translation>Das Benutzerhandbuch wurde nicht gefunden</translation>
    </message>
    <message>
        <source>servoprog looked for it here:</source>
        <translation>servoprog hat hier danach gesucht:</translation>
    </message>
    <message>
        <source>The package installs it as %1.</source>
        <translation>Das Paket installiert es als %1.</translation>
    </message>
</context>
<context>
    <name>HistoryWindow</name>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Servo</source>
        <translation>Servo</translation>
    </message>
    <message>
        <source>Lists the entries of one servo only, or of all</source>
        <translation>Zeigt nur die Einträge eines Servos oder die aller</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>Befehl</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>History entries</source>
        <translation>Verlaufseinträge</translation>
    </message>
    <message>
        <source>What was done to the servos, newest first; select an entry to compare its settings (Tab moves on)</source>
        <translation>Was mit den Servos gemacht wurde, neueste zuerst; einen Eintrag wählen, um seine Einstellungen zu vergleichen (Tab geht weiter)</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>Einstellung</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>Vorher</translation>
    </message>
    <message>
        <source>After</source>
        <translation>Nachher</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Änderung</translation>
    </message>
    <message>
        <source>Settings before and after</source>
        <translation>Einstellungen vorher und nachher</translation>
    </message>
    <message>
        <source>The selected entry&apos;s settings before and after, the changed ones marked (Tab moves on)</source>
        <translation>Die Einstellungen des gewählten Eintrags vorher und nachher, die geänderten markiert (Tab geht weiter)</translation>
    </message>
    <message>
        <source>Load into editor</source>
        <translation>In den Editor laden</translation>
    </message>
    <message>
        <source>Shows the settings from before this entry&apos;s change on the page; WRITE puts them on the servo (Escape closes this window)</source>
        <translation>Zeigt die Einstellungen von vor der Änderung dieses Eintrags auf der Seite; WRITE schreibt sie in den Servo (Escape schließt dieses Fenster)</translation>
    </message>
    <message>
        <source>All servos</source>
        <translation>Alle Servos</translation>
    </message>
    <message>
        <source>Entry %1: %2.</source>
        <translation>Eintrag %1: %2.</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>geändert</translation>
    </message>
    <message>
        <source>Not loaded: %1</source>
        <translation>Nicht geladen: %1</translation>
    </message>
    <message>
        <source>The settings from before entry %1 are on the page: WRITE puts them on the servo.</source>
        <translation>Die Einstellungen von vor Eintrag %1 stehen auf der Seite: WRITE schreibt sie in den Servo.</translation>
    </message>
    <message>
        <source>read</source>
        <translation>Lesen</translation>
    </message>
    <message>
        <source>write</source>
        <translation>Schreiben</translation>
    </message>
    <message>
        <source>default</source>
        <translation>Werkseinstellungen</translation>
    </message>
    <message>
        <source>flash</source>
        <translation>Flashen</translation>
    </message>
    <message>
        <source>program</source>
        <translation>Programmieren</translation>
    </message>
    <message>
        <source>restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>window</source>
        <translation>Fenster</translation>
    </message>
    <message>
        <source>cli</source>
        <translation>Kommandozeile</translation>
    </message>
    <message>
        <source>batch</source>
        <translation>Stapel</translation>
    </message>
    <message>
        <source>interrupted: flash the servo again</source>
        <translation>unterbrochen: Servo erneut flashen</translation>
    </message>
    <message>
        <source>interrupted: the servo may hold either settings</source>
        <translation>unterbrochen: der Servo kann die alten oder die neuen Einstellungen haben</translation>
    </message>
    <message>
        <source>started</source>
        <translation>gestartet</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>failed: %1</source>
        <translation>fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Bytes outside the settings that differ: %1.</source>
        <translation>Abweichende Bytes außerhalb der Einstellungen: %1.</translation>
    </message>
</context>
<context>
    <name>Phrase</name>
    <message>
        <source>the files %1-wal and %1-shm of the history were removed while servoprog wrote to it: this operation and those recorded by this program since they were removed are not kept; leave the history&apos;s files alone while servoprog runs or %2</source>
        <translation>die Dateien %1-wal und %1-shm des Verlaufs wurden entfernt, während servoprog in ihn schrieb: dieser Vorgang und die, die dieses Programm seitdem aufgezeichnet hat, bleiben nicht erhalten; lassen Sie die Dateien des Verlaufs unberührt, solange servoprog läuft, oder %2</translation>
    </message>
    <message>
        <source>%1 could not be recorded in the history %2: %3; %4</source>
        <translation>%1 konnte nicht im Verlauf %2 aufgezeichnet werden: %3; %4</translation>
    </message>
    <message>
        <source>this operation</source>
        <translation>dieser Vorgang</translation>
    </message>
    <message>
        <source>the end of this operation</source>
        <translation>das Ende dieses Vorgangs</translation>
    </message>
    <message>
        <source>no SQLite connection</source>
        <translation>keine SQLite-Verbindung</translation>
    </message>
    <message>
        <source>the history %1 cannot be emptied: %2</source>
        <translation>der Verlauf %1 kann nicht geleert werden: %2</translation>
    </message>
    <message>
        <source>is a symbolic link</source>
        <translation>ist ein symbolischer Link</translation>
    </message>
    <message>
        <source>belongs to another user</source>
        <translation>gehört einem anderen Benutzer</translation>
    </message>
    <message>
        <source>the history is not kept: %1 %2; move it away or %3</source>
        <translation>der Verlauf wird nicht geführt: %1 %2; verschieben Sie das oder %3</translation>
    </message>
    <message>
        <source>the history %1 is damaged and cannot be moved aside; move it away by hand or %2</source>
        <translation>der Verlauf %1 ist beschädigt und kann nicht beiseitegelegt werden; verschieben Sie ihn von Hand oder %2</translation>
    </message>
    <message>
        <source>the history %1 was damaged: it was moved to %2 and a new history was begun</source>
        <translation>der Verlauf %1 war beschädigt: er wurde nach %2 verschoben und ein neuer Verlauf begonnen</translation>
    </message>
    <message>
        <source>the history cannot be kept: the folder %1 cannot be made; make it writable or %2</source>
        <translation>der Verlauf kann nicht geführt werden: der Ordner %1 kann nicht angelegt werden; machen Sie ihn beschreibbar oder %2</translation>
    </message>
    <message>
        <source>the history %1 was made by a newer servoprog (schema %2); it is left as it is: use that version, move the file away or %3</source>
        <translation>der Verlauf %1 stammt von einem neueren servoprog (Schema %2); er bleibt, wie er ist: verwenden Sie diese Version, verschieben Sie die Datei oder %3</translation>
    </message>
    <message>
        <source>set SERVOPROG_HISTORY=off to stop recording</source>
        <translation>setzen Sie SERVOPROG_HISTORY=off, um die Aufzeichnung zu beenden</translation>
    </message>
    <message>
        <source>the history %1 stayed locked by another program for over %2 s; this operation was not recorded: close that program or %3</source>
        <translation>der Verlauf %1 war länger als %2 s von einem anderen Programm gesperrt; dieser Vorgang wurde nicht aufgezeichnet: schließen Sie dieses Programm oder %3</translation>
    </message>
    <message>
        <source>the history %1 cannot be opened: %2; %3</source>
        <translation>der Verlauf %1 kann nicht geöffnet werden: %2; %3</translation>
    </message>
    <message>
        <source>the history %1 cannot be set up: %2; %3</source>
        <translation>der Verlauf %1 kann nicht eingerichtet werden: %2; %3</translation>
    </message>
    <message>
        <source>the history %1 cannot be read: %2</source>
        <translation>der Verlauf %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>free some space on its disk or %1</source>
        <translation>geben Sie auf seinem Datenträger Platz frei oder %1</translation>
    </message>
    <message>
        <source>make the file and its folder writable or %1</source>
        <translation>machen Sie die Datei und ihren Ordner beschreibbar oder %1</translation>
    </message>
    <message>
        <source>check its disk or %1</source>
        <translation>prüfen Sie seinen Datenträger oder %1</translation>
    </message>
    <message>
        <source>%1: %2, not a regular file</source>
        <translation>%1: %2, keine reguläre Datei</translation>
    </message>
    <message>
        <source>Cannot open file %1: %2</source>
        <translation>Die Datei %1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>Cannot read file %1: %2</source>
        <translation>Die Datei %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>Cannot create file %1: %2</source>
        <translation>Die Datei %1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>Zeile %1: %2</translation>
    </message>
    <message>
        <source>the header line has no &quot;@&quot;</source>
        <translation>der Kopfzeile fehlt das „@“</translation>
    </message>
    <message>
        <source>The firmware package &quot;%1&quot; cannot be used: %2.</source>
        <translation>Das Firmware-Paket „%1“ ist nicht verwendbar: %2.</translation>
    </message>
    <message>
        <source>the line ends before positions %1-%2, which must hold a hexadecimal pair</source>
        <translation>die Zeile endet vor den Stellen %1-%2, die ein Hexadezimalpaar enthalten müssen</translation>
    </message>
    <message>
        <source>&quot;%1&quot; at positions %2-%3 is not a hexadecimal pair</source>
        <translation>„%1“ an den Stellen %2-%3 ist kein Hexadezimalpaar</translation>
    </message>
    <message>
        <source>%1 pairs are too many for one record (at most %2)</source>
        <translation>%1 Paare sind zu viele für einen Datensatz (höchstens %2)</translation>
    </message>
    <message>
        <source>the data count %1 is above %2, the most one record may hold</source>
        <translation>die Datenanzahl %1 liegt über %2, dem Höchstwert eines Datensatzes</translation>
    </message>
    <message>
        <source>the record is cut short: with %1 data bytes it needs %2 pairs after &quot;:&quot;, the line holds %3</source>
        <translation>der Datensatz ist abgeschnitten: mit %1 Datenbytes braucht er %2 Paare nach „:“, die Zeile enthält %3</translation>
    </message>
    <message>
        <source>the checksum is %1, the record needs %2</source>
        <translation>die Prüfsumme ist %1, der Datensatz braucht %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; follows the record&apos;s checksum</source>
        <translation>„%1“ folgt auf die Prüfsumme des Datensatzes</translation>
    </message>
    <message>
        <source>the byte %1 at position %2 does not belong in a package text</source>
        <translation>das Byte %1 an Stelle %2 gehört nicht in einen Pakettext</translation>
    </message>
    <message>
        <source>Cannot open the firmware package &quot;%1&quot;.</source>
        <translation>Das Firmware-Paket „%1“ kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Cannot write the decrypted package to &quot;%1&quot;.</source>
        <translation>Das entschlüsselte Paket kann nicht nach „%1“ geschrieben werden.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a firmware package, or it was packed with another key.</source>
        <translation>„%1“ ist kein Firmware-Paket oder wurde mit einem anderen Schlüssel gepackt.</translation>
    </message>
    <message>
        <source>The firmware package &quot;%1&quot; is damaged: its size does not match the length it states.</source>
        <translation>Das Firmware-Paket „%1“ ist beschädigt: seine Größe passt nicht zu der angegebenen Länge.</translation>
    </message>
    <message>
        <source>The firmware package &quot;%1&quot; is cut short: it ends inside its data.</source>
        <translation>Das Firmware-Paket „%1“ ist abgeschnitten: es endet mitten in seinen Daten.</translation>
    </message>
    <message>
        <source>The firmware package &quot;%1&quot; holds no text.</source>
        <translation>Das Firmware-Paket „%1“ enthält keinen Text.</translation>
    </message>
    <message>
        <source>Cannot open the firmware package &quot;%1&quot;: no such file.</source>
        <translation>Das Firmware-Paket „%1“ kann nicht geöffnet werden: Datei nicht vorhanden.</translation>
    </message>
    <message>
        <source>Cannot open the text &quot;%1&quot;: no such file.</source>
        <translation>Der Text „%1“ kann nicht geöffnet werden: Datei nicht vorhanden.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a firmware package: it is not a regular file.</source>
        <translation>„%1“ ist kein Firmware-Paket: es ist keine reguläre Datei.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a package text: it is not a regular file.</source>
        <translation>„%1“ ist kein Pakettext: es ist keine reguläre Datei.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a firmware package: it is larger than %2 MiB.</source>
        <translation>„%1“ ist kein Firmware-Paket: es ist größer als %2 MiB.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a package text: it is larger than %2 MiB.</source>
        <translation>„%1“ ist kein Pakettext: es ist größer als %2 MiB.</translation>
    </message>
    <message>
        <source>Cannot create a file beside &quot;%1&quot;: %2</source>
        <translation>Neben „%1“ kann keine Datei angelegt werden: %2</translation>
    </message>
    <message>
        <source>Cannot write &quot;%1&quot;.</source>
        <translation>„%1“ kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The setting %1 must hold exactly %2 hexadecimal digits.</source>
        <translation>Die Einstellung %1 muss genau %2 Hexadezimalziffern enthalten.</translation>
    </message>
    <message>
        <source>The folder for temporary files does not exist; check TMPDIR.</source>
        <translation>Der Ordner für temporäre Dateien existiert nicht; prüfen Sie TMPDIR.</translation>
    </message>
    <message>
        <source>Cannot create a private folder in &quot;%1&quot;: %2</source>
        <translation>In „%1“ kann kein privater Ordner angelegt werden: %2</translation>
    </message>
    <message>
        <source>Cannot read the decrypted package &quot;%1&quot;: %2</source>
        <translation>Das entschlüsselte Paket „%1“ kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>the package holds no data record</source>
        <translation>das Paket enthält keinen Datendatensatz</translation>
    </message>
    <message>
        <source>the records do not end with an end-of-file record (:00000001FF)</source>
        <translation>die Datensätze enden nicht mit einem Dateiende-Datensatz (:00000001FF)</translation>
    </message>
    <message>
        <source>The package is empty: it has no header line.</source>
        <translation>Das Paket ist leer: es hat keine Kopfzeile.</translation>
    </message>
    <message>
        <source>Cannot open the text &quot;%1&quot;: %2</source>
        <translation>Der Text „%1“ kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>The text &quot;%1&quot; is empty.</source>
        <translation>Der Text „%1“ ist leer.</translation>
    </message>
    <message>
        <source>The text &quot;%1&quot; cannot be packed: %2.</source>
        <translation>Der Text „%1“ kann nicht gepackt werden: %2.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; must be readable and writable to be packed.</source>
        <translation>„%1“ muss lesbar und schreibbar sein, um gepackt zu werden.</translation>
    </message>
    <message>
        <source>Cannot pack &quot;%1&quot; into &quot;%2&quot;.</source>
        <translation>„%1“ kann nicht in „%2“ gepackt werden.</translation>
    </message>
    <message>
        <source>it is not a regular file.</source>
        <translation>es ist keine reguläre Datei.</translation>
    </message>
    <message>
        <source>the file is empty.</source>
        <translation>die Datei ist leer.</translation>
    </message>
    <message>
        <source>it is longer than the %1 bytes of a configuration file.</source>
        <translation>sie ist länger als die %1 Bytes einer Konfigurationsdatei.</translation>
    </message>
    <message>
        <source>it has %1 bytes, a configuration file has exactly %2.</source>
        <translation>sie hat %1 Bytes, eine Konfigurationsdatei hat genau %2.</translation>
    </message>
    <message>
        <source>Cannot create file %1</source>
        <translation>Die Datei %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>missing (%1)</source>
        <translation>fehlt (%1)</translation>
    </message>
    <message>
        <source>unknown key (known: %1)</source>
        <translation>unbekannter Schlüssel (bekannt: %1)</translation>
    </message>
    <message>
        <source>an object</source>
        <translation>ein Objekt</translation>
    </message>
    <message>
        <source>must be an object</source>
        <translation>muss ein Objekt sein</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 bis %2</translation>
    </message>
    <message>
        <source>a whole number from %1</source>
        <translation>eine ganze Zahl von %1</translation>
    </message>
    <message>
        <source>must be %1</source>
        <translation>muss %1 sein</translation>
    </message>
    <message>
        <source>a number from %1</source>
        <translation>eine Zahl von %1</translation>
    </message>
    <message>
        <source>true or false</source>
        <translation>true oder false</translation>
    </message>
    <message>
        <source>one of %1</source>
        <translation>eines von %1</translation>
    </message>
    <message>
        <source>the value</source>
        <translation>der Wert</translation>
    </message>
    <message>
        <source>%1 is not %2</source>
        <translation>%1 ist nicht %2</translation>
    </message>
    <message>
        <source>%1 is outside the allowed range %2</source>
        <translation>%1 liegt außerhalb des erlaubten Bereichs %2</translation>
    </message>
    <message>
        <source>three levels</source>
        <translation>drei Stufen</translation>
    </message>
    <message>
        <source>must be a list of three levels</source>
        <translation>muss eine Liste von drei Stufen sein</translation>
    </message>
    <message>
        <source>must be an object with %1 and %2</source>
        <translation>muss ein Objekt mit %1 und %2 sein</translation>
    </message>
    <message>
        <source>cannot be on together with %1</source>
        <translation>kann nicht zusammen mit %1 eingeschaltet sein</translation>
    </message>
    <message>
        <source>must be %1 hexadecimal digits (the %2 bytes of the block)</source>
        <translation>muss aus %1 Hexadezimalziffern bestehen (den %2 Bytes des Blocks)</translation>
    </message>
    <message>
        <source>850, 855 or 760</source>
        <translation>850, 855 oder 760</translation>
    </message>
    <message>
        <source>unknown family %1 (known: 850, 855, 760)</source>
        <translation>unbekannte Familie %1 (bekannt: 850, 855, 760)</translation>
    </message>
    <message>
        <source>value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>%1: not valid JSON: %2 at offset %3</source>
        <translation>%1: kein gültiges JSON: %2 an Position %3</translation>
    </message>
    <message>
        <source>%1: not a settings document (a JSON object)</source>
        <translation>%1: kein Einstellungsdokument (ein JSON-Objekt)</translation>
    </message>
    <message>
        <source>missing, and there is no raw block either</source>
        <translation>fehlt, und es gibt auch keinen Rohblock</translation>
    </message>
    <message>
        <source>family 760 has no settings; give raw only</source>
        <translation>Familie 760 hat keine Einstellungen; nur raw angeben</translation>
    </message>
    <message>
        <source>%1: name: byte %2 is 0x%3 after the zero that ends the name; the rest of the field must be zero</source>
        <translation>%1: Name: Byte %2 ist 0x%3 nach der Null, die den Namen beendet; der Rest des Feldes muss null sein</translation>
    </message>
    <message>
        <source>%1: name: byte %2 is 0x%3, not a printable ASCII character; a name is text, then zero bytes</source>
        <translation>%1: Name: Byte %2 ist 0x%3, kein druckbares ASCII-Zeichen; ein Name ist Text, gefolgt von Nullbytes</translation>
    </message>
    <message>
        <source>%1: unknown kind of file (use .svo or .json)</source>
        <translation>%1: unbekannte Dateiart (.svo oder .json verwenden)</translation>
    </message>
    <message>
        <source>%1: too large for a settings document</source>
        <translation>%1: zu groß für ein Einstellungsdokument</translation>
    </message>
    <message>
        <source>%1: %2 bytes; a configuration file holds exactly %3</source>
        <translation>%1: %2 Bytes; eine Konfigurationsdatei enthält genau %3</translation>
    </message>
    <message>
        <source>more than %1</source>
        <translation>mehr als %1</translation>
    </message>
    <message>
        <source>servos of family %1 have no settings page</source>
        <translation>Servos der Familie %1 haben keine Einstellungsseite</translation>
    </message>
    <message>
        <source>the servo on the adapter is %1 (family %2), the entry is of %3 (family %4): READ that servo&apos;s own entries</source>
        <translation>am Adapter ist ein %1 (Familie %2), der Eintrag gehört zu einem %3 (Familie %4): READ für die eigenen Einträge dieses Servos</translation>
    </message>
</context>
<context>
    <name>SimulatorPanel</name>
    <message>
        <source>SP 850 (family 850)</source>
        <translation>SP 850 (Familie 850)</translation>
    </message>
    <message>
        <source>SP 855 (family 855)</source>
        <translation>SP 855 (Familie 855)</translation>
    </message>
    <message>
        <source>SP 760 (family 760, READ only)</source>
        <translation>SP 760 (Familie 760, nur READ)</translation>
    </message>
    <message>
        <source>Family 855, other version (READ only)</source>
        <translation>Familie 855, andere Version (nur READ)</translation>
    </message>
    <message>
        <source>Unknown model (type 9)</source>
        <translation>Unbekanntes Modell (Typ 9)</translation>
    </message>
    <message>
        <source>Simulator</source>
        <translation>Simulator</translation>
    </message>
    <message>
        <source>Plugs the simulated USB adapter in or out</source>
        <translation>Steckt den simulierten USB-Adapter ein oder aus</translation>
    </message>
    <message>
        <source>Servo</source>
        <translation>Servo</translation>
    </message>
    <message>
        <source>Servo model</source>
        <translation>Servo-Modell</translation>
    </message>
    <message>
        <source>The model the simulated servo is; another one is plugged in at once</source>
        <translation>Das Modell des simulierten Servos; ein anderes wird sofort eingesteckt</translation>
    </message>
    <message>
        <source>Takes the servo out of the adapter, keeping its memory, or puts it back</source>
        <translation>Nimmt den Servo aus dem Adapter, mit seinem Speicher, oder steckt ihn wieder ein</translation>
    </message>
    <message>
        <source>New servo</source>
        <translation>Neuer Servo</translation>
    </message>
    <message>
        <source>Plugs in a servo fresh from the factory in place of this one</source>
        <translation>Steckt an seiner Stelle einen fabrikneuen Servo ein</translation>
    </message>
    <message>
        <source>Make the next command fail</source>
        <translation>Nächsten Befehl scheitern lassen</translation>
    </message>
    <message>
        <source>No reply</source>
        <translation>Keine Antwort</translation>
    </message>
    <message>
        <source>The adapter will not answer the next command</source>
        <translation>Der Adapter wird den nächsten Befehl nicht beantworten</translation>
    </message>
    <message>
        <source>Status 0</source>
        <translation>Status 0</translation>
    </message>
    <message>
        <source>The next reply will say that the command failed</source>
        <translation>Die nächste Antwort meldet, dass der Befehl gescheitert ist</translation>
    </message>
    <message>
        <source>Error byte</source>
        <translation>Fehlerbyte</translation>
    </message>
    <message>
        <source>The next reply will carry an error byte</source>
        <translation>Die nächste Antwort trägt ein Fehlerbyte</translation>
    </message>
    <message>
        <source>the next poll instead</source>
        <translation>stattdessen die nächste Abfrage</translation>
    </message>
    <message>
        <source>The fault hits the next poll instead of the next command</source>
        <translation>Der Fehler trifft die nächste Abfrage statt des nächsten Befehls</translation>
    </message>
    <message>
        <source>Unplug adapter</source>
        <translation>Adapter ausstecken</translation>
    </message>
    <message>
        <source>Plug adapter in</source>
        <translation>Adapter einstecken</translation>
    </message>
    <message>
        <source>Remove servo</source>
        <translation>Servo abziehen</translation>
    </message>
    <message>
        <source>Attach servo</source>
        <translation>Servo anschließen</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Settings shown: from servo</source>
        <translation>Angezeigte Einstellungen: vom Servo</translation>
    </message>
    <message>
        <source>Settings shown: from file %1</source>
        <translation>Angezeigte Einstellungen: aus Datei %1</translation>
    </message>
    <message>
        <source>Settings shown: from history entry %1</source>
        <translation>Angezeigte Einstellungen: aus Verlaufseintrag %1</translation>
    </message>
    <message>
        <source>Settings shown: defaults</source>
        <translation>Angezeigte Einstellungen: Standardwerte</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>This operation was done on the servo, but %1.</source>
        <translation>Dieser Vorgang wurde am Servo ausgeführt, aber %1.</translation>
    </message>
    <message>
        <source>Settings shown</source>
        <translation>Angezeigte Einstellungen</translation>
    </message>
    <message>
        <source>Status log</source>
        <translation>Statusprotokoll</translation>
    </message>
    <message>
        <source>What the adapter and the servo report, one line each</source>
        <translation>Was der Adapter und der Servo melden, je eine Zeile</translation>
    </message>
    <message>
        <source>Firmware update progress</source>
        <translation>Fortschritt der Firmware-Aktualisierung</translation>
    </message>
    <message>
        <source>No adapter</source>
        <translation>Kein Adapter</translation>
    </message>
    <message>
        <source>Plug in the USB programming adapter.</source>
        <translation>Stecken Sie den USB-Programmieradapter ein.</translation>
    </message>
    <message>
        <source>Adapter connected</source>
        <translation>Adapter verbunden</translation>
    </message>
    <message>
        <source>The USB programming adapter is connected; plug a servo into it.</source>
        <translation>Der USB-Programmieradapter ist verbunden; stecken Sie einen Servo an.</translation>
    </message>
    <message>
        <source>Support page</source>
        <translation>Support-Seite</translation>
    </message>
    <message>
        <source>Opens the servoprog user guide (F1)</source>
        <translation>Öffnet das servoprog-Benutzerhandbuch (F1)</translation>
    </message>
    <message>
        <source>Opens the servoprog web page in the browser</source>
        <translation>Öffnet die Webseite von servoprog im Browser</translation>
    </message>
    <message>
        <source>Reads the servo&apos;s settings (Alt+R)</source>
        <translation>Liest die Einstellungen des Servos (Alt+R)</translation>
    </message>
    <message>
        <source>Writes the settings into the servo (Alt+W)</source>
        <translation>Schreibt die Einstellungen in den Servo (Alt+W)</translation>
    </message>
    <message>
        <source>Opens a configuration file (Alt+O)</source>
        <translation>Öffnet eine Konfigurationsdatei (Alt+O)</translation>
    </message>
    <message>
        <source>Saves the settings to a configuration file (Alt+S)</source>
        <translation>Speichert die Einstellungen in eine Konfigurationsdatei (Alt+S)</translation>
    </message>
    <message>
        <source>Updates the servo&apos;s firmware from a package (Alt+U)</source>
        <translation>Aktualisiert die Firmware des Servos aus einem Paket (Alt+U)</translation>
    </message>
    <message>
        <source>Restores the servo&apos;s factory settings (Alt+D)</source>
        <translation>Stellt die Werkseinstellungen des Servos wieder her (Alt+D)</translation>
    </message>
    <message>
        <source>Closes the program (Alt+X)</source>
        <translation>Beendet das Programm (Alt+X)</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>Support</translation>
    </message>
    <message>
        <source>The web page could not be opened here. Open it by hand in a browser:
%1</source>
        <translation>Die Webseite konnte hier nicht geöffnet werden. Öffnen Sie sie von Hand in einem Browser:
%1</translation>
    </message>
    <message>
        <source>History entry %1 was %2.</source>
        <translation>Verlaufseintrag %1 wurde %2.</translation>
    </message>
    <message>
        <source>%1 was saved from an %2; the servo attached is an %3: show it anyway?</source>
        <translation>%1 wurde von einem %2 gespeichert; angeschlossen ist ein %3: trotzdem anzeigen?</translation>
    </message>
</context>
<context>
    <name>settings</name>
    <message>
        <source>PWM power</source>
        <translation>PWM-Leistung</translation>
    </message>
    <message>
        <source>Drive power, {low} to {high} percent</source>
        <translation>Antriebsleistung, {low} bis {high} Prozent</translation>
    </message>
    <message>
        <source>The largest power the motor gets. Less power: less torque and current, gentler on the gears.</source>
        <translation>Die größte Leistung, die der Motor bekommt. Weniger Leistung: weniger Drehmoment und Strom, schonender für das Getriebe.</translation>
    </message>
    <message>
        <source>Inversion</source>
        <translation>Umkehrung</translation>
    </message>
    <message>
        <source>Reverses the direction of rotation</source>
        <translation>Kehrt die Drehrichtung um</translation>
    </message>
    <message>
        <source>The servo turns the other way for the same stick movement.</source>
        <translation>Der Servo dreht bei gleicher Knüppelbewegung in die andere Richtung.</translation>
    </message>
    <message>
        <source>Travel range</source>
        <translation>Stellweg</translation>
    </message>
    <message>
        <source>How far the servo turns, {low} to {high}</source>
        <translation>Wie weit der Servo dreht, {low} bis {high}</translation>
    </message>
    <message>
        <source>How far the servo turns for the full stick movement. Larger values give a wider swing.</source>
        <translation>Wie weit der Servo bei vollem Knüppelausschlag dreht. Größere Werte ergeben einen weiteren Ausschlag.</translation>
    </message>
    <message>
        <source>Servo neutral</source>
        <translation>Servo-Neutralstellung</translation>
    </message>
    <message>
        <source>Offset of the centre position, {low} to {high}</source>
        <translation>Versatz der Mittelstellung, {low} bis {high}</translation>
    </message>
    <message>
        <source>Moves the centre position the servo holds when the stick is centred.</source>
        <translation>Verschiebt die Mittelstellung, die der Servo bei mittigem Knüppel hält.</translation>
    </message>
    <message>
        <source>Damping factor</source>
        <translation>Dämpfungsfaktor</translation>
    </message>
    <message>
        <source>How strongly the servo damps its movement, {low} to {high}</source>
        <translation>Wie stark der Servo seine Bewegung dämpft, {low} bis {high}</translation>
    </message>
    <message>
        <source>How strongly the servo brakes as it nears its target. More damping: less overshoot, slower settling.</source>
        <translation>Wie stark der Servo kurz vor dem Ziel bremst. Mehr Dämpfung: weniger Überschwingen, langsameres Einschwingen.</translation>
    </message>
    <message>
        <source>Sensitivity</source>
        <translation>Empfindlichkeit</translation>
    </message>
    <message>
        <source>Ultra high, high, medium or low</source>
        <translation>Sehr hoch, hoch, mittel oder niedrig</translation>
    </message>
    <message>
        <source>How small a change of the signal the servo answers. Higher sensitivity: finer, but it may jitter.</source>
        <translation>Auf wie kleine Signaländerungen der Servo reagiert. Höhere Empfindlichkeit: feiner, aber er kann zittern.</translation>
    </message>
    <message>
        <source>Soft start</source>
        <translation>Sanftanlauf</translation>
    </message>
    <message>
        <source>Moves slowly to the first position after power-up</source>
        <translation>Fährt nach dem Einschalten langsam in die erste Stellung</translation>
    </message>
    <message>
        <source>After power-up the servo moves slowly to its first position instead of jumping there.</source>
        <translation>Nach dem Einschalten fährt der Servo langsam in seine erste Stellung, statt dorthin zu springen.</translation>
    </message>
    <message>
        <source>Narrow band</source>
        <translation>Schmalband</translation>
    </message>
    <message>
        <source>Pulse range 450 to 1050 microseconds</source>
        <translation>Pulsbereich 450 bis 1050 Mikrosekunden</translation>
    </message>
    <message>
        <source>For receivers that send narrow-band pulses of 450 to 1050 microseconds.</source>
        <translation>Für Empfänger, die Schmalbandpulse von 450 bis 1050 Mikrosekunden senden.</translation>
    </message>
    <message>
        <source>SANWA SSR</source>
        <translation>SANWA SSR</translation>
    </message>
    <message>
        <source>Pulse range 130 to 470 microseconds</source>
        <translation>Pulsbereich 130 bis 470 Mikrosekunden</translation>
    </message>
    <message>
        <source>For SANWA SSR receivers, whose pulses are 130 to 470 microseconds.</source>
        <translation>Für SANWA-SSR-Empfänger, deren Pulse 130 bis 470 Mikrosekunden lang sind.</translation>
    </message>
    <message>
        <source>PPM range</source>
        <translation>PPM-Bereich</translation>
    </message>
    <message>
        <source>Pulse width range of the receiver signal</source>
        <translation>Pulsbreitenbereich des Empfängersignals</translation>
    </message>
    <message>
        <source>The pulse widths that map to the two ends of the travel; match the transmitter&apos;s range.</source>
        <translation>Die Pulsbreiten, die den beiden Enden des Stellwegs entsprechen; passend zum Bereich des Senders wählen.</translation>
    </message>
    <message>
        <source>Lost PPM</source>
        <translation>PPM-Verlust</translation>
    </message>
    <message>
        <source>What the servo does when the receiver signal is lost</source>
        <translation>Was der Servo tut, wenn das Empfängersignal ausfällt</translation>
    </message>
    <message>
        <source>When the receiver&apos;s signal is lost the servo goes limp, keeps its position, or goes to the centre.</source>
        <translation>Fällt das Signal des Empfängers aus, wird der Servo kraftlos, hält seine Stellung oder fährt in die Mitte.</translation>
    </message>
    <message>
        <source>Overload protection</source>
        <translation>Überlastschutz</translation>
    </message>
    <message>
        <source>Reduces power after the servo has been stalled for a while</source>
        <translation>Verringert die Leistung, wenn der Servo eine Weile blockiert war</translation>
    </message>
    <message>
        <source>When the servo stays stalled, its power is cut step by step (three levels below) to save the motor and gears.</source>
        <translation>Bleibt der Servo blockiert, wird seine Leistung stufenweise gesenkt (drei Stufen darunter), um Motor und Getriebe zu schonen.</translation>
    </message>
    <message>
        <source>Level %1 time</source>
        <translation>Stufe %1 Zeit</translation>
    </message>
    <message>
        <source>Seconds of stall before overload level %1, {low} to {high}</source>
        <translation>Sekunden Blockierung vor Überlaststufe %1, {low} bis {high}</translation>
    </message>
    <message>
        <source>After this many seconds stalled, the servo drops to the power of level %1.</source>
        <translation>Nach so vielen Sekunden Blockierung fällt der Servo auf die Leistung von Stufe %1.</translation>
    </message>
    <message>
        <source>Level %1 power</source>
        <translation>Stufe %1 Leistung</translation>
    </message>
    <message>
        <source>Power in percent at overload level %1, {low} to {high}</source>
        <translation>Leistung in Prozent bei Überlaststufe %1, {low} bis {high}</translation>
    </message>
    <message>
        <source>The power the servo keeps at overload level %1.</source>
        <translation>Die Leistung, die der Servo bei Überlaststufe %1 behält.</translation>
    </message>
    <message>
        <source>Protection time</source>
        <translation>Schutzzeit</translation>
    </message>
    <message>
        <source>Seconds before the stall protection acts, {low} to {high}</source>
        <translation>Sekunden, bevor der Blockierschutz eingreift, {low} bis {high}</translation>
    </message>
    <message>
        <source>How long the servo may stay stalled before it cuts its power.</source>
        <translation>Wie lange der Servo blockiert bleiben darf, bevor er seine Leistung abschaltet.</translation>
    </message>
</context>
</TS>
