<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>SBFManager::About</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Author :</source>
        <translation>Autor:</translation>
    </message>
    <message>
        <source>URL :</source>
        <translation>URL:</translation>
    </message>
    <message>
        <source>Release :</source>
        <translation>Version vom:</translation>
    </message>
    <message>
        <source>Cannot open %1</source>
        <translation>%1 kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
</context>
<context>
    <name>SBFManager::ArchiveDocument</name>
    <message>
        <source>SBF Manager</source>
        <translation>SBF Manager</translation>
    </message>
    <message>
        <source>This file has been changed by another program since it was opened or last saved. Save over those changes?</source>
        <translation>Diese Datei wurde seit dem Öffnen oder dem letzten Speichern von einem anderen Programm geändert. Diese Änderungen überschreiben?</translation>
    </message>
    <message>
        <source>SBF Manager - %1 : %2 samples</source>
        <translation>SBF Manager - %1 : %2 Samples</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>no sample found</source>
        <translation>kein Sample gefunden</translation>
    </message>
</context>
<context>
    <name>SBFManager::AudioImportDialog</name>
    <message>
        <source>Replace with Audio</source>
        <translation>Durch Audio ersetzen</translation>
    </message>
    <message>
        <source>Import Audio</source>
        <translation>Audio importieren</translation>
    </message>
    <message>
        <source>&amp;Match the replaced sample</source>
        <translation>Wie das &amp;ersetzte Sample</translation>
    </message>
    <message>
        <source>&amp;Match the focused sample</source>
        <translation>Wie das &amp;gewählte Sample</translation>
    </message>
    <message>
        <source>Sample rate</source>
        <translation>Abtastrate</translation>
    </message>
    <message>
        <source>The file&apos;s &amp;own</source>
        <translation>Die der &amp;Datei</translation>
    </message>
    <message>
        <source>%1 (%2 Hz)</source>
        <translation>%1 (%2 Hz)</translation>
    </message>
    <message>
        <source>&amp;Hz:</source>
        <translation>&amp;Hz:</translation>
    </message>
    <message>
        <source>Sample rate in Hz</source>
        <translation>Abtastrate in Hz</translation>
    </message>
    <message>
        <source>Loudness</source>
        <translation>Lautheit</translation>
    </message>
    <message>
        <source>O&amp;ff</source>
        <translation>&amp;Aus</translation>
    </message>
    <message>
        <source>&amp;LUFS:</source>
        <translation>&amp;LUFS:</translation>
    </message>
    <message>
        <source>Loudness in LUFS</source>
        <translation>Lautheit in LUFS</translation>
    </message>
    <message>
        <source>Rebuild from Folder</source>
        <translation>Aus Ordner neu aufbauen</translation>
    </message>
    <message>
        <source>&amp;Match the sample each file replaces</source>
        <translation>Wie das Sample, das jede Datei &amp;ersetzt</translation>
    </message>
</context>
<context>
    <name>SBFManager::CompareDialog</name>
    <message>
        <source>format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>header</source>
        <translation>Header</translation>
    </message>
    <message>
        <source>fill</source>
        <translation>Füllung</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>Vergleichen</translation>
    </message>
    <message>
        <source>Differences</source>
        <translation>Unterschiede</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Änderung</translation>
    </message>
    <message>
        <source>In A</source>
        <translation>In A</translation>
    </message>
    <message>
        <source>In B</source>
        <translation>In B</translation>
    </message>
    <message>
        <source>What changed</source>
        <translation>Was sich geändert hat</translation>
    </message>
    <message>
        <source>Play &amp;A</source>
        <translation>&amp;A abspielen</translation>
    </message>
    <message>
        <source>Play &amp;B</source>
        <translation>&amp;B abspielen</translation>
    </message>
    <message>
        <source>A: %1
B: %2</source>
        <translation>A: %1
B: %2</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>geändert</translation>
    </message>
    <message>
        <source>moved</source>
        <translation>verschoben</translation>
    </message>
    <message>
        <source>removed</source>
        <translation>entfernt</translation>
    </message>
    <message>
        <source>added</source>
        <translation>hinzugefügt</translation>
    </message>
    <message>
        <source>The archives hold the same samples.</source>
        <translation>Die Archive enthalten dieselben Samples.</translation>
    </message>
</context>
<context>
    <name>SBFManager::DialogPrompts</name>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>&amp;Discard</source>
        <translation>&amp;Verwerfen</translation>
    </message>
</context>
<context>
    <name>SBFManager::DuplicatesDialog</name>
    <message>
        <source>Duplicates</source>
        <translation>Duplikate</translation>
    </message>
    <message>
        <source>Groups of identical samples</source>
        <translation>Gruppen gleicher Samples</translation>
    </message>
    <message>
        <source>SHA-256 / Archive</source>
        <translation>SHA-256 / Archiv</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Copies</source>
        <translation>Kopien</translation>
    </message>
    <message>
        <source>Bytes they cost</source>
        <translation>Belegte Bytes</translation>
    </message>
    <message>
        <source>The folder has no index yet.</source>
        <translation>Der Ordner hat noch keinen Index.</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>Groups of identical samples: %1 (%2 in extra copies)</source>
        <translation>Gruppen gleicher Samples: %1 (%2 in überzähligen Kopien)</translation>
    </message>
</context>
<context>
    <name>SBFManager::FileDialog</name>
    <message>
        <source>Cannot create the folder %1.</source>
        <translation>Der Ordner %1 kann nicht angelegt werden.</translation>
    </message>
</context>
<context>
    <name>SBFManager::FileDialogs</name>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>SBFManager::FilterBox</name>
    <message>
        <source>Filter: any text, or sample numbers such as 100-200 (Ctrl+F)</source>
        <translation>Filter: beliebiger Text oder Sample-Nummern wie 100-200 (Strg+F)</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Shows only the samples whose row contains the text, or whose number is in the range typed (100-200, 100-, -200). Escape clears it.</source>
        <translation>Zeigt nur die Samples, deren Zeile den Text enthält oder deren Nummer im eingegebenen Bereich liegt (100-200, 100-, -200). Escape leert das Feld.</translation>
    </message>
</context>
<context>
    <name>SBFManager::FolderSearchDialog</name>
    <message>
        <source>Search Folder</source>
        <translation>Ordner durchsuchen</translation>
    </message>
    <message>
        <source>Label contains</source>
        <translation>Bezeichnung enthält</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Shortest duration (s)</source>
        <translation>Kürzeste Dauer (s)</translation>
    </message>
    <message>
        <source>Longest duration (s)</source>
        <translation>Längste Dauer (s)</translation>
    </message>
    <message>
        <source>Rate (Hz)</source>
        <translation>Abtastrate (Hz)</translation>
    </message>
    <message>
        <source>Lowest loudness (LUFS)</source>
        <translation>Niedrigste Lautheit (LUFS)</translation>
    </message>
    <message>
        <source>Highest loudness (LUFS)</source>
        <translation>Höchste Lautheit (LUFS)</translation>
    </message>
    <message>
        <source>Lowest peak (dBFS)</source>
        <translation>Niedrigster Spitzenpegel (dBFS)</translation>
    </message>
    <message>
        <source>Highest peak (dBFS)</source>
        <translation>Höchster Spitzenpegel (dBFS)</translation>
    </message>
    <message>
        <source>SHA-256</source>
        <translation>SHA-256</translation>
    </message>
    <message>
        <source>to</source>
        <translation>bis</translation>
    </message>
    <message>
        <source>&amp;Label contains:</source>
        <translation>&amp;Bezeichnung enthält:</translation>
    </message>
    <message>
        <source>&amp;Tag:</source>
        <translation>&amp;Tag:</translation>
    </message>
    <message>
        <source>&amp;Duration (s):</source>
        <translation>&amp;Dauer (s):</translation>
    </message>
    <message>
        <source>&amp;Rate (Hz):</source>
        <translation>&amp;Abtastrate (Hz):</translation>
    </message>
    <message>
        <source>L&amp;oudness (LUFS):</source>
        <translation>L&amp;autheit (LUFS):</translation>
    </message>
    <message>
        <source>P&amp;eak (dBFS):</source>
        <translation>S&amp;pitzenpegel (dBFS):</translation>
    </message>
    <message>
        <source>&amp;SHA-256:</source>
        <translation>&amp;SHA-256:</translation>
    </message>
    <message>
        <source>Samples found</source>
        <translation>Gefundene Samples</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>Archiv</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Bezeichnung</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>Abtastrate</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>Kanäle</translation>
    </message>
    <message>
        <source>Bits</source>
        <translation>Bits</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Peak</source>
        <translation>Spitzenpegel</translation>
    </message>
    <message>
        <source>Loudness</source>
        <translation>Lautheit</translation>
    </message>
    <message>
        <source>&amp;Find</source>
        <translation>&amp;Suchen</translation>
    </message>
    <message>
        <source>Not a number: %1</source>
        <translation>Keine Zahl: %1</translation>
    </message>
    <message>
        <source>A SHA-256 is 64 hexadecimal digits.</source>
        <translation>Ein SHA-256 besteht aus 64 Hexadezimalziffern.</translation>
    </message>
    <message>
        <source>The folder has no index yet.</source>
        <translation>Der Ordner hat noch keinen Index.</translation>
    </message>
    <message>
        <source>Samples found: %1</source>
        <translation>Gefundene Samples: %1</translation>
    </message>
</context>
<context>
    <name>SBFManager::PatchConflictsDialog</name>
    <message>
        <source>change (%1 bytes)</source>
        <translation>ändern (%1 Bytes)</translation>
    </message>
    <message>
        <source>remove</source>
        <translation>entfernen</translation>
    </message>
    <message>
        <source>move after %1</source>
        <translation>hinter %1 verschieben</translation>
    </message>
    <message>
        <source>move to start</source>
        <translation>an den Anfang verschieben</translation>
    </message>
    <message>
        <source>Patch Conflicts</source>
        <translation>Patch-Konflikte</translation>
    </message>
    <message>
        <source>These patches do different things to the same samples. Choose what each sample becomes.</source>
        <translation>Diese Patches ändern dieselben Samples auf verschiedene Weise. Wählen Sie, was aus jedem Sample wird.</translation>
    </message>
    <message>
        <source>Conflicts</source>
        <translation>Konflikte</translation>
    </message>
    <message>
        <source>Sample</source>
        <translation>Sample</translation>
    </message>
    <message>
        <source>What the patches do</source>
        <translation>Was die Patches tun</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>Behalten</translation>
    </message>
    <message>
        <source>Base</source>
        <translation>Basis</translation>
    </message>
    <message>
        <source>Play sample %1 as it is</source>
        <translation>Sample %1 unverändert abspielen</translation>
    </message>
    <message>
        <source>Keep for sample %1</source>
        <translation>Behalten für Sample %1</translation>
    </message>
    <message>
        <source>Play the sample as %1 makes it</source>
        <translation>Das Sample so abspielen, wie %1 es macht</translation>
    </message>
    <message>
        <source>Playing sample %1 as it is</source>
        <translation>Sample %1 wird unverändert abgespielt</translation>
    </message>
    <message>
        <source>Playing the sample as %1 makes it</source>
        <translation>Das Sample wird so abgespielt, wie %1 es macht</translation>
    </message>
</context>
<context>
    <name>SBFManager::PlayButtonState</name>
    <message>
        <source>Playing Sample</source>
        <translation>Sample wird abgespielt</translation>
    </message>
</context>
<context>
    <name>SBFManager::PropertiesPane</name>
    <message>
        <source>Properties</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>Sample:</source>
        <translation>Sample:</translation>
    </message>
    <message>
        <source>Header tag:</source>
        <translation>Header-Kennung:</translation>
    </message>
    <message>
        <source>Format tag:</source>
        <translation>Formatkennung:</translation>
    </message>
    <message>
        <source>Rate:</source>
        <translation>Abtastrate:</translation>
    </message>
    <message>
        <source>Channels:</source>
        <translation>Kanäle:</translation>
    </message>
    <message>
        <source>Bits:</source>
        <translation>Bits:</translation>
    </message>
    <message>
        <source>Block align:</source>
        <translation>Blockausrichtung:</translation>
    </message>
    <message>
        <source>Byte rate:</source>
        <translation>Byterate:</translation>
    </message>
    <message>
        <source>Frames:</source>
        <translation>Frames:</translation>
    </message>
    <message>
        <source>Duration:</source>
        <translation>Dauer:</translation>
    </message>
    <message>
        <source>Peak:</source>
        <translation>Spitzenpegel:</translation>
    </message>
    <message>
        <source>Loudness:</source>
        <translation>Lautheit:</translation>
    </message>
    <message>
        <source>SHA-256:</source>
        <translation>SHA-256:</translation>
    </message>
    <message>
        <source>Of the sample&apos;s WAV file as Export writes it</source>
        <translation>Der WAV-Datei des Samples, wie Exportieren sie schreibt</translation>
    </message>
    <message>
        <source>EBU R128 integrated loudness</source>
        <translation>Integrierte Lautheit nach EBU R128</translation>
    </message>
    <message>
        <source>Measuring…</source>
        <translation>Wird gemessen …</translation>
    </message>
</context>
<context>
    <name>SBFManager::PropertyTexts</name>
    <message>
        <source>%1 dBFS</source>
        <translation>%1 dBFS</translation>
    </message>
    <message>
        <source>%1 LUFS</source>
        <translation>%1 LUFS</translation>
    </message>
    <message>
        <source>%1 Hz</source>
        <translation>%1 Hz</translation>
    </message>
</context>
<context>
    <name>SBFManager::RecoveryKeeper</name>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>1 unsaved edit</source>
        <translation>1 nicht gespeicherte Änderung</translation>
    </message>
    <message>
        <source>%1 unsaved edits</source>
        <translation>%1 nicht gespeicherte Änderungen</translation>
    </message>
    <message>
        <source>%1, %2, %3</source>
        <translation>%1, %2, %3</translation>
    </message>
    <message>
        <source> (the file has been changed by another program since)</source>
        <translation> (die Datei wurde seitdem von einem anderen Programm geändert)</translation>
    </message>
    <message>
        <source> (the file is no longer there)</source>
        <translation> (die Datei ist nicht mehr vorhanden)</translation>
    </message>
    <message>
        <source>SBF Manager ended without saving these edits:

%1

Recover them now?</source>
        <translation>SBF Manager wurde beendet, ohne diese Änderungen zu speichern:

%1

Jetzt wiederherstellen?</translation>
    </message>
    <message>
        <source>Recover</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source> (not a file you may write: it can only be saved with Save As)</source>
        <translation> (keine Datei, die Sie schreiben dürfen: sie kann nur mit „Speichern unter“ gespeichert werden)</translation>
    </message>
    <message>
        <source>it is a link</source>
        <translation>er ist ein Verweis</translation>
    </message>
    <message>
        <source>it is not a folder</source>
        <translation>er ist kein Ordner</translation>
    </message>
    <message>
        <source>it belongs to another user</source>
        <translation>er gehört einem anderen Benutzer</translation>
    </message>
    <message>
        <source>other users can write to it</source>
        <translation>andere Benutzer können in ihn schreiben</translation>
    </message>
    <message>
        <source>The recovery folder %1 is not used: %2. No recovery copies are kept or offered until it is a folder of your own that no other user can write to.</source>
        <translation>Der Wiederherstellungsordner %1 wird nicht verwendet: %2. Bis er ein eigener Ordner ist, in den kein anderer Benutzer schreiben kann, werden keine Wiederherstellungskopien angelegt oder angeboten.</translation>
    </message>
</context>
<context>
    <name>SBFManager::SBFManagerDialog</name>
    <message>
        <source>Converting audio…</source>
        <translation>Audio wird umgewandelt …</translation>
    </message>
    <message>
        <source>Converting %1…</source>
        <translation>%1 wird umgewandelt …</translation>
    </message>
    <message>
        <source>Import Audio</source>
        <translation>Audio importieren</translation>
    </message>
    <message>
        <source>Replace with Audio</source>
        <translation>Durch Audio ersetzen</translation>
    </message>
    <message>
        <source>These files were not added:
</source>
        <translation>Diese Dateien wurden nicht hinzugefügt:
</translation>
    </message>
    <message>
        <source>Export all samples to folder</source>
        <translation>Alle Samples in einen Ordner exportieren</translation>
    </message>
    <message>
        <source>Export All</source>
        <translation>Alle exportieren</translation>
    </message>
    <message>
        <source>Exporting samples…</source>
        <translation>Samples werden exportiert …</translation>
    </message>
    <message>
        <source>Rebuild archive from folder</source>
        <translation>Archiv aus Ordner neu aufbauen</translation>
    </message>
    <message>
        <source>sample %1, where %2 places a sample</source>
        <translation>Sample %1, an das %2 ein Sample setzt</translation>
    </message>
    <message>
        <source>sample %1, which %2 changes</source>
        <translation>Sample %1, das %2 ändert</translation>
    </message>
    <message>
        <source>Create &amp;Patch…</source>
        <translation>&amp;Patch erstellen …</translation>
    </message>
    <message>
        <source>Appl&amp;y Patches…</source>
        <translation>Patches an&amp;wenden …</translation>
    </message>
    <message>
        <source>SBF patch (*.sbfpatch)</source>
        <translation>SBF-Patch (*.sbfpatch)</translation>
    </message>
    <message>
        <source>Save patch</source>
        <translation>Patch speichern</translation>
    </message>
    <message>
        <source>Apply patches</source>
        <translation>Patches anwenden</translation>
    </message>
    <message>
        <source>Make the patch against</source>
        <translation>Patch erstellen gegenüber</translation>
    </message>
    <message>
        <source>Create a patch of the archive shown:</source>
        <translation>Einen Patch des angezeigten Archivs erstellen:</translation>
    </message>
    <message>
        <source>the edits since the archive was opened</source>
        <translation>die Änderungen seit dem Öffnen des Archivs</translation>
    </message>
    <message>
        <source>against another archive…</source>
        <translation>gegenüber einem anderen Archiv …</translation>
    </message>
    <message>
        <source>%1 is no longer the archive that was opened: it has been saved over or changed since. Make the patch against another archive.</source>
        <translation>%1 ist nicht mehr das geöffnete Archiv: Es wurde seitdem überschrieben oder geändert. Erstellen Sie den Patch gegenüber einem anderen Archiv.</translation>
    </message>
    <message>
        <source>Not enough memory to make the patch.</source>
        <translation>Nicht genug Speicher, um den Patch zu erstellen.</translation>
    </message>
    <message>
        <source>There is nothing to patch: the archive shown is the same as %1.</source>
        <translation>Es gibt nichts zu patchen: Das angezeigte Archiv ist dasselbe wie %1.</translation>
    </message>
    <message>
        <source>Not enough memory to apply the patches.</source>
        <translation>Nicht genug Speicher, um die Patches anzuwenden.</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message>
        <source>This archive does not hold every sample the patches need (numbered as in the archives they were made on):

%1

Apply the rest of the patches?</source>
        <translation>Dieses Archiv enthält nicht alle Samples, die die Patches brauchen (nummeriert wie in den Archiven, auf denen sie erstellt wurden):

%1

Den Rest der Patches anwenden?</translation>
    </message>
    <message>
        <source>The patches change nothing in this archive.</source>
        <translation>Die Patches ändern nichts an diesem Archiv.</translation>
    </message>
    <message>
        <source>Samples</source>
        <translation>Samples</translation>
    </message>
    <message>
        <source>Space or Enter plays the focused sample, Escape stops it, Delete removes it.</source>
        <translation>Leertaste oder Eingabetaste spielt das gewählte Sample ab, Escape hält es an, Entf entfernt es.</translation>
    </message>
    <message>
        <source>Waveform</source>
        <translation>Wellenform</translation>
    </message>
    <message>
        <source>The focused sample&apos;s sound; its value is the playing position.</source>
        <translation>Der Klang des gewählten Samples; sein Wert ist die Abspielposition.</translation>
    </message>
    <message>
        <source>Play Sample</source>
        <translation>Sample abspielen</translation>
    </message>
    <message>
        <source>Stop Sample</source>
        <translation>Sample anhalten</translation>
    </message>
    <message>
        <source>Add Sample</source>
        <translation>Sample hinzufügen</translation>
    </message>
    <message>
        <source>Move Sample Up</source>
        <translation>Sample nach oben verschieben</translation>
    </message>
    <message>
        <source>Move Sample Down</source>
        <translation>Sample nach unten verschieben</translation>
    </message>
    <message>
        <source>Remove Sample</source>
        <translation>Sample entfernen</translation>
    </message>
    <message>
        <source>Replace Sample</source>
        <translation>Sample ersetzen</translation>
    </message>
    <message>
        <source>Save changes to %1 before closing?</source>
        <translation>Änderungen an „%1“ vor dem Schließen speichern?</translation>
    </message>
    <message>
        <source>Audio files (%1)</source>
        <translation>Audiodateien (%1)</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Actions</source>
        <translation>A&amp;ktionen</translation>
    </message>
    <message>
        <source>&amp;Export</source>
        <translation>&amp;Exportieren</translation>
    </message>
    <message>
        <source>&amp;Import Audio…</source>
        <translation>Audio &amp;importieren …</translation>
    </message>
    <message>
        <source>Re&amp;place with Audio…</source>
        <translation>Durch Audio e&amp;rsetzen …</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Waveform</source>
        <translation>&amp;Wellenform</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>&amp;Play</source>
        <translation>&amp;Abspielen</translation>
    </message>
    <message>
        <source>&amp;Export...</source>
        <translation>&amp;Exportieren …</translation>
    </message>
    <message>
        <source>&amp;Replace...</source>
        <translation>Er&amp;setzen …</translation>
    </message>
    <message>
        <source>Re&amp;move</source>
        <translation>E&amp;ntfernen</translation>
    </message>
    <message>
        <source>Move &amp;Up</source>
        <translation>Nach &amp;oben</translation>
    </message>
    <message>
        <source>Move &amp;Down</source>
        <translation>Nach &amp;unten</translation>
    </message>
    <message>
        <source>&amp;Copy Offset</source>
        <translation>Offset &amp;kopieren</translation>
    </message>
    <message>
        <source>Load SBF File</source>
        <translation>SBF-Datei laden</translation>
    </message>
    <message>
        <source>Save SBF File</source>
        <translation>SBF-Datei speichern</translation>
    </message>
    <message>
        <source>Export sample to WAV</source>
        <translation>Sample als WAV exportieren</translation>
    </message>
    <message>
        <source>Import RIFF WAV</source>
        <translation>RIFF-WAV importieren</translation>
    </message>
    <message>
        <source>SBF (*.sbf)</source>
        <translation>SBF (*.sbf)</translation>
    </message>
    <message>
        <source>WAV (*.wav)</source>
        <translation>WAV (*.wav)</translation>
    </message>
    <message>
        <source>Cannot set the rate of %1 to %2 Hz.</source>
        <translation>Die Rate von %1 kann nicht auf %2 Hz gesetzt werden.</translation>
    </message>
    <message>
        <source>Set &amp;Rate…</source>
        <translation>&amp;Abtastrate festlegen …</translation>
    </message>
    <message>
        <source>Convert it to 16-bit mono?</source>
        <translation>In 16 Bit Mono umwandeln?</translation>
    </message>
    <message>
        <source>Convert them to 16-bit mono?</source>
        <translation>Diese Dateien in 16 Bit Mono umwandeln?</translation>
    </message>
    <message>
        <source>Convert…</source>
        <translation>Umwandeln …</translation>
    </message>
    <message>
        <source>, line %1</source>
        <translation>, Zeile %1</translation>
    </message>
    <message>
        <source>Add takes one file at a time: only %1 was used. Import Audio… or a drop on the list adds several.</source>
        <translation>Hinzufügen nimmt eine Datei auf einmal: Nur %1 wurde verwendet. „Audio importieren …“ oder Ablegen auf der Liste fügt mehrere hinzu.</translation>
    </message>
    <message>
        <source>Export All cannot use %1: it already holds other files. Choose an empty folder, a new one, or one that Export All wrote before.</source>
        <translation>„Alle exportieren“ kann %1 nicht verwenden: Der Ordner enthält bereits andere Dateien. Wählen Sie einen leeren oder neuen Ordner oder einen, den „Alle exportieren“ zuvor geschrieben hat.</translation>
    </message>
    <message>
        <source>Export All cannot use %1: it is a file, not a folder.</source>
        <translation>„Alle exportieren“ kann %1 nicht verwenden: Das ist eine Datei, kein Ordner.</translation>
    </message>
    <message>
        <source>Exported 1 sample to %1.</source>
        <translation>1 Sample nach %1 exportiert.</translation>
    </message>
    <message>
        <source>Exported %L1 samples to %2.</source>
        <translation>%L1 Samples nach %2 exportiert.</translation>
    </message>
    <message>
        <source>%1 has no samples, so its changes cannot be saved. Discard them?</source>
        <translation>%1 enthält keine Samples, daher können die Änderungen nicht gespeichert werden. Verwerfen?</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>Save &amp;As…</source>
        <translation>Speichern &amp;unter …</translation>
    </message>
    <message>
        <source>Export A&amp;ll…</source>
        <translation>&amp;Alle exportieren …</translation>
    </message>
    <message>
        <source>Re&amp;build from Folder…</source>
        <translation>Aus &amp;Ordner neu aufbauen …</translation>
    </message>
    <message>
        <source>&amp;Clear Menu</source>
        <translation>Liste &amp;leeren</translation>
    </message>
    <message>
        <source>Export selected samples to folder</source>
        <translation>Ausgewählte Samples in einen Ordner exportieren</translation>
    </message>
    <message>
        <source>Export cannot use %1: it is a file, not a folder.</source>
        <translation>Exportieren kann %1 nicht verwenden: Das ist eine Datei, kein Ordner.</translation>
    </message>
    <message>
        <source>Export cannot create the folder %1.</source>
        <translation>Exportieren kann den Ordner %1 nicht anlegen.</translation>
    </message>
    <message>
        <source>%1 already holds %L2 of these files. Replace them?</source>
        <translation>%1 enthält bereits %L2 dieser Dateien. Ersetzen?</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>Saved %1.</source>
        <translation>%1 gespeichert.</translation>
    </message>
    <message>
        <source>&amp;Filter</source>
        <translation>&amp;Filtern</translation>
    </message>
    <message>
        <source>&amp;Go to Sample…</source>
        <translation>&amp;Gehe zu Sample …</translation>
    </message>
    <message>
        <source>File &amp;Order</source>
        <translation>&amp;Dateireihenfolge</translation>
    </message>
    <message>
        <source>Shows the samples in the archive&apos;s own order again.</source>
        <translation>Zeigt die Samples wieder in der Reihenfolge des Archivs.</translation>
    </message>
    <message>
        <source>Go to Sample</source>
        <translation>Gehe zu Sample</translation>
    </message>
    <message>
        <source>Sample number:</source>
        <translation>Sample-Nummer:</translation>
    </message>
    <message>
        <source>There is no Sample %1: the numbers go from 0 to %2.</source>
        <translation>Es gibt kein Sample %1: Die Nummern reichen von 0 bis %2.</translation>
    </message>
    <message>
        <source>Move Up and Move Down work in file order: choose View, File Order and clear the filter to use them.</source>
        <translation>Nach oben und Nach unten arbeiten in der Dateireihenfolge: Wählen Sie Ansicht, Dateireihenfolge und leeren Sie den Filter, um sie zu verwenden.</translation>
    </message>
    <message>
        <source>&amp;Columns</source>
        <translation>&amp;Spalten</translation>
    </message>
    <message>
        <source>Pr&amp;operties…</source>
        <translation>Ei&amp;genschaften …</translation>
    </message>
    <message>
        <source>Propert&amp;ies…</source>
        <translation>Eigenscha&amp;ften …</translation>
    </message>
    <message>
        <source>Drag</source>
        <translation>Ziehen</translation>
    </message>
    <message>
        <source>Preparing samples to drag…</source>
        <translation>Samples werden zum Ziehen vorbereitet…</translation>
    </message>
    <message>
        <source>Open &amp;Folder…</source>
        <translation>&amp;Ordner öffnen…</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>E&amp;xtras</translation>
    </message>
    <message>
        <source>&amp;Search Folder…</source>
        <translation>Ordner &amp;durchsuchen…</translation>
    </message>
    <message>
        <source>Find &amp;Duplicates…</source>
        <translation>D&amp;uplikate finden…</translation>
    </message>
    <message>
        <source>Open folder of archives</source>
        <translation>Ordner mit Archiven öffnen</translation>
    </message>
    <message>
        <source>Not a folder: %1</source>
        <translation>Kein Ordner: %1</translation>
    </message>
    <message>
        <source>%1 no longer holds sample %2.</source>
        <translation>%1 enthält Sample %2 nicht mehr.</translation>
    </message>
    <message>
        <source>Cannot play sample %1 of %2.</source>
        <translation>Sample %1 aus %2 kann nicht abgespielt werden.</translation>
    </message>
    <message>
        <source>&amp;Compare…</source>
        <translation>&amp;Vergleichen…</translation>
    </message>
    <message>
        <source>Compare: the first archive (A)</source>
        <translation>Vergleichen: das erste Archiv (A)</translation>
    </message>
    <message>
        <source>Compare: the second archive (B)</source>
        <translation>Vergleichen: das zweite Archiv (B)</translation>
    </message>
    <message>
        <source>no sample found</source>
        <translation>kein Sample gefunden</translation>
    </message>
    <message>
        <source>Cannot compare %1: %2</source>
        <translation>%1 kann nicht verglichen werden: %2</translation>
    </message>
</context>
<context>
    <name>SBFManager::SampleRefsDialog</name>
    <message>
        <source>&amp;Play</source>
        <translation>&amp;Abspielen</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
</context>
<context>
    <name>SBFManager::SampleTableModel</name>
    <message>
        <source>Sample Number</source>
        <translation>Sample-Nummer</translation>
    </message>
    <message>
        <source>Header Tag</source>
        <translation>Header-Kennung</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>Sample %1</source>
        <translation>Sample %1</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>%1 secs</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>Abtastrate</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Peak</source>
        <translation>Spitzenpegel</translation>
    </message>
    <message>
        <source>Loudness</source>
        <translation>Lautheit</translation>
    </message>
</context>
<context>
    <name>SBFManager::SetRateDialog</name>
    <message>
        <source>Set Rate</source>
        <translation>Abtastrate festlegen</translation>
    </message>
    <message>
        <source> Hz</source>
        <translation> Hz</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>Abtastrate</translation>
    </message>
    <message>
        <source>The rate %1 plays at, now %2 Hz. The audio is not resampled: a higher rate plays faster and higher, a lower one slower and lower.</source>
        <translation>Die Abtastrate, mit der %1 abgespielt wird, derzeit %2 Hz. Das Audio wird nicht umgerechnet: Eine höhere Rate spielt schneller und höher, eine niedrigere langsamer und tiefer.</translation>
    </message>
    <message>
        <source>&amp;Rate:</source>
        <translation>&amp;Rate:</translation>
    </message>
    <message>
        <source>&amp;Preview</source>
        <translation>&amp;Vorhören</translation>
    </message>
    <message>
        <source>Playing Preview</source>
        <translation>Vorschau wird abgespielt</translation>
    </message>
</context>
<context>
    <name>SBFManager::StatusLine</name>
    <message>
        <source>Undone: %1</source>
        <translation>Rückgängig gemacht: %1</translation>
    </message>
    <message>
        <source>Done: %1</source>
        <translation>Ausgeführt: %1</translation>
    </message>
    <message>
        <source>1 sample</source>
        <translation>1 Sample</translation>
    </message>
    <message>
        <source>%L1 samples</source>
        <translation>%L1 Samples</translation>
    </message>
    <message>
        <source>%1, %2, %3</source>
        <translation>%1, %2, %3</translation>
    </message>
    <message>
        <source>%L1 selected: %2, %3</source>
        <translation>%L1 ausgewählt: %2, %3</translation>
    </message>
</context>
<context>
    <name>SBFManager::UndoCommands</name>
    <message>
        <source>Apply Patches</source>
        <translation>– Patches anwenden</translation>
    </message>
    <message>
        <source>Add %1</source>
        <translation>– %1 hinzufügen</translation>
    </message>
    <message>
        <source>Add %1 Samples</source>
        <translation>– %1 Samples hinzufügen</translation>
    </message>
    <message>
        <source>Remove %1</source>
        <translation>– %1 entfernen</translation>
    </message>
    <message>
        <source>Move Up %1</source>
        <translation>– %1 nach oben verschieben</translation>
    </message>
    <message>
        <source>Move Down %1</source>
        <translation>– %1 nach unten verschieben</translation>
    </message>
    <message>
        <source>Replace %1</source>
        <translation>– %1 ersetzen</translation>
    </message>
    <message>
        <source>Rebuild from Folder</source>
        <translation>– aus Ordner neu aufbauen</translation>
    </message>
    <message>
        <source>Set Rate of %1</source>
        <translation>– Abtastrate von %1 festlegen</translation>
    </message>
    <message>
        <source>Remove %L1 Samples</source>
        <translation>– %L1 Samples entfernen</translation>
    </message>
    <message>
        <source>Move Up %L1 Samples</source>
        <translation>– %L1 Samples nach oben verschieben</translation>
    </message>
    <message>
        <source>Move Down %L1 Samples</source>
        <translation>– %L1 Samples nach unten verschieben</translation>
    </message>
</context>
<context>
    <name>SBFManager::WaveformView</name>
    <message>
        <source>No sample</source>
        <translation>Kein Sample</translation>
    </message>
    <message>
        <source>%1 of %2 seconds</source>
        <translation>%1 von %2 Sekunden</translation>
    </message>
    <message>
        <source>Stopped, %1 seconds</source>
        <translation>Angehalten, %1 Sekunden</translation>
    </message>
    <message>
        <source>Stopped at %1 of %2 seconds</source>
        <translation>Angehalten bei %1 von %2 Sekunden</translation>
    </message>
    <message>
        <source>%1 / %2, frame %3</source>
        <translation>%1 / %2, Frame %3</translation>
    </message>
</context>
<context>
    <name>SBFManager::WorkspacePane</name>
    <message>
        <source>Search archives</source>
        <translation>Archive suchen</translation>
    </message>
    <message>
        <source>Indexing progress</source>
        <translation>Fortschritt der Indizierung</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>Archiv</translation>
    </message>
    <message>
        <source>Samples</source>
        <translation>Samples</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Archives in the folder</source>
        <translation>Archive im Ordner</translation>
    </message>
    <message>
        <source>Indexing…</source>
        <translation>Wird indiziert …</translation>
    </message>
    <message>
        <source>unreadable</source>
        <translation>unlesbar</translation>
    </message>
    <message>
        <source>Archives: %1</source>
        <translation>Archive: %1</translation>
    </message>
    <message>
        <source>(unreadable: %1)</source>
        <translation>(unlesbar: %1)</translation>
    </message>
    <message>
        <source>(indexing cancelled)</source>
        <translation>(Indizierung abgebrochen)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Stop indexing: archives read so far are kept</source>
        <translation>Indizierung abbrechen: bereits gelesene Archive bleiben erhalten</translation>
    </message>
</context>
<context>
    <name>sbf::message</name>
    <message>
        <source>Error Loading SBF File</source>
        <translation>Fehler beim Laden der SBF-Datei</translation>
    </message>
    <message>
        <source>Error Saving SBF File</source>
        <translation>Fehler beim Speichern der SBF-Datei</translation>
    </message>
    <message>
        <source>SBF has no samples</source>
        <translation>Die SBF-Datei enthält keine Samples</translation>
    </message>
    <message>
        <source>Error Importing Sample</source>
        <translation>Fehler beim Importieren des Samples</translation>
    </message>
    <message>
        <source>Unsupported sample format. Ensure 16bit Mono RIFF.</source>
        <translation>Nicht unterstütztes Sample-Format. Verwenden Sie 16-Bit-Mono-RIFF.</translation>
    </message>
    <message>
        <source>Error Exporting Sample</source>
        <translation>Fehler beim Exportieren des Samples</translation>
    </message>
    <message>
        <source>Error Loading SBF Patch</source>
        <translation>Fehler beim Laden des SBF-Patches</translation>
    </message>
    <message>
        <source>Error Saving SBF Patch</source>
        <translation>Fehler beim Speichern des SBF-Patches</translation>
    </message>
    <message>
        <source>not enough memory</source>
        <translation>nicht genug Speicher</translation>
    </message>
</context>
<context>
    <name>winMain</name>
    <message>
        <source>No recovery copies to open.
</source>
        <translation>Keine Wiederherstellungskopien zum Öffnen.
</translation>
    </message>
    <message>
        <source>sbfmanager: no recovery copy numbered %1
</source>
        <translation>sbfmanager: keine Wiederherstellungskopie mit der Nummer %1
</translation>
    </message>
</context>
</TS>
