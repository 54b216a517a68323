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
