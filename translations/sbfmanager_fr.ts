<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>SBFManager::About</name>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Author :</source>
        <translation>Auteur&#xa0;:</translation>
    </message>
    <message>
        <source>URL :</source>
        <translation>URL&#xa0;:</translation>
    </message>
    <message>
        <source>Release :</source>
        <translation>Parution&#xa0;:</translation>
    </message>
    <message>
        <source>Cannot open %1</source>
        <translation>Impossible d’ouvrir %1</translation>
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
        <translation>Ce fichier a été modifié par un autre programme depuis son ouverture ou son dernier enregistrement. Enregistrer par-dessus ces modifications&#x202f;?</translation>
    </message>
    <message>
        <source>SBF Manager - %1 : %2 samples</source>
        <translation>SBF Manager - %1&#xa0;: %2 échantillons</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Sans titre</translation>
    </message>
    <message>
        <source>no sample found</source>
        <translation>aucun échantillon trouvé</translation>
    </message>
</context>
<context>
    <name>SBFManager::AudioImportDialog</name>
    <message>
        <source>Replace with Audio</source>
        <translation>Remplacer par un fichier audio</translation>
    </message>
    <message>
        <source>Import Audio</source>
        <translation>Importer de l’audio</translation>
    </message>
    <message>
        <source>&amp;Match the replaced sample</source>
        <translation>Comme l’échantillon &amp;remplacé</translation>
    </message>
    <message>
        <source>&amp;Match the focused sample</source>
        <translation>Comme l’échantillon &amp;sélectionné</translation>
    </message>
    <message>
        <source>Sample rate</source>
        <translation>Fréquence d’échantillonnage</translation>
    </message>
    <message>
        <source>The file&apos;s &amp;own</source>
        <translation>Celle du &amp;fichier</translation>
    </message>
    <message>
        <source>%1 (%2 Hz)</source>
        <translation>%1 (%2&#xa0;Hz)</translation>
    </message>
    <message>
        <source>&amp;Hz:</source>
        <translation>&amp;Hz&#xa0;:</translation>
    </message>
    <message>
        <source>Sample rate in Hz</source>
        <translation>Fréquence d’échantillonnage en Hz</translation>
    </message>
    <message>
        <source>Loudness</source>
        <translation>Sonie</translation>
    </message>
    <message>
        <source>O&amp;ff</source>
        <translation>&amp;Désactivée</translation>
    </message>
    <message>
        <source>&amp;LUFS:</source>
        <translation>&amp;LUFS&#xa0;:</translation>
    </message>
    <message>
        <source>Loudness in LUFS</source>
        <translation>Sonie en LUFS</translation>
    </message>
    <message>
        <source>Rebuild from Folder</source>
        <translation>Reconstruire depuis un dossier</translation>
    </message>
    <message>
        <source>&amp;Match the sample each file replaces</source>
        <translation>Comme l’échantillon que chaque fichier &amp;remplace</translation>
    </message>
</context>
<context>
    <name>SBFManager::CompareDialog</name>
    <message>
        <source>format</source>
        <translation>format</translation>
    </message>
    <message>
        <source>size</source>
        <translation>taille</translation>
    </message>
    <message>
        <source>audio</source>
        <translation>audio</translation>
    </message>
    <message>
        <source>header</source>
        <translation>en-tête</translation>
    </message>
    <message>
        <source>fill</source>
        <translation>remplissage</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>Comparer</translation>
    </message>
    <message>
        <source>Differences</source>
        <translation>Différences</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Changement</translation>
    </message>
    <message>
        <source>In A</source>
        <translation>Dans A</translation>
    </message>
    <message>
        <source>In B</source>
        <translation>Dans B</translation>
    </message>
    <message>
        <source>What changed</source>
        <translation>Ce qui a changé</translation>
    </message>
    <message>
        <source>Play &amp;A</source>
        <translation>Écouter &amp;A</translation>
    </message>
    <message>
        <source>Play &amp;B</source>
        <translation>Écouter &amp;B</translation>
    </message>
    <message>
        <source>A: %1
B: %2</source>
        <translation>A : %1
B : %2</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>modifié</translation>
    </message>
    <message>
        <source>moved</source>
        <translation>déplacé</translation>
    </message>
    <message>
        <source>removed</source>
        <translation>supprimé</translation>
    </message>
    <message>
        <source>added</source>
        <translation>ajouté</translation>
    </message>
    <message>
        <source>The archives hold the same samples.</source>
        <translation>Les archives contiennent les mêmes échantillons.</translation>
    </message>
</context>
<context>
    <name>SBFManager::DialogPrompts</name>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Enregistrer</translation>
    </message>
    <message>
        <source>&amp;Discard</source>
        <translation>&amp;Ignorer les modifications</translation>
    </message>
</context>
<context>
    <name>SBFManager::DuplicatesDialog</name>
    <message>
        <source>Duplicates</source>
        <translation>Doublons</translation>
    </message>
    <message>
        <source>Groups of identical samples</source>
        <translation>Groupes d’échantillons identiques</translation>
    </message>
    <message>
        <source>SHA-256 / Archive</source>
        <translation>SHA-256 / Archive</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Copies</source>
        <translation>Copies</translation>
    </message>
    <message>
        <source>Bytes they cost</source>
        <translation>Octets occupés</translation>
    </message>
    <message>
        <source>The folder has no index yet.</source>
        <translation>Le dossier n’a pas encore d’index.</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 octets</translation>
    </message>
    <message>
        <source>Groups of identical samples: %1 (%2 in extra copies)</source>
        <translation>Groupes d’échantillons identiques&#xa0;: %1 (%2 en copies superflues)</translation>
    </message>
</context>
<context>
    <name>SBFManager::FileDialog</name>
    <message>
        <source>Cannot create the folder %1.</source>
        <translation>Impossible de créer le dossier %1.</translation>
    </message>
</context>
<context>
    <name>SBFManager::FileDialogs</name>
    <message>
        <source>All files (*)</source>
        <translation>Tous les fichiers (*)</translation>
    </message>
</context>
<context>
    <name>SBFManager::FilterBox</name>
    <message>
        <source>Filter: any text, or sample numbers such as 100-200 (Ctrl+F)</source>
        <translation>Filtre&#xa0;: n’importe quel texte, ou des numéros d’échantillons comme 100-200 (Ctrl+F)</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filtre</translation>
    </message>
    <message>
        <source>Shows only the samples whose row contains the text, or whose number is in the range typed (100-200, 100-, -200). Escape clears it.</source>
        <translation>N’affiche que les échantillons dont la ligne contient le texte, ou dont le numéro est dans l’intervalle saisi (100-200, 100-, -200). Échap l’efface.</translation>
    </message>
</context>
<context>
    <name>SBFManager::FolderSearchDialog</name>
    <message>
        <source>Search Folder</source>
        <translation>Rechercher dans le dossier</translation>
    </message>
    <message>
        <source>Label contains</source>
        <translation>Le libellé contient</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Étiquette</translation>
    </message>
    <message>
        <source>Shortest duration (s)</source>
        <translation>Durée minimale (s)</translation>
    </message>
    <message>
        <source>Longest duration (s)</source>
        <translation>Durée maximale (s)</translation>
    </message>
    <message>
        <source>Rate (Hz)</source>
        <translation>Fréquence (Hz)</translation>
    </message>
    <message>
        <source>Lowest loudness (LUFS)</source>
        <translation>Sonie minimale (LUFS)</translation>
    </message>
    <message>
        <source>Highest loudness (LUFS)</source>
        <translation>Sonie maximale (LUFS)</translation>
    </message>
    <message>
        <source>Lowest peak (dBFS)</source>
        <translation>Crête minimale (dBFS)</translation>
    </message>
    <message>
        <source>Highest peak (dBFS)</source>
        <translation>Crête maximale (dBFS)</translation>
    </message>
    <message>
        <source>SHA-256</source>
        <translation>SHA-256</translation>
    </message>
    <message>
        <source>to</source>
        <translation>à</translation>
    </message>
    <message>
        <source>&amp;Label contains:</source>
        <translation>&amp;Libellé contenant&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Tag:</source>
        <translation>É&amp;tiquette&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Duration (s):</source>
        <translation>&amp;Durée (s)&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Rate (Hz):</source>
        <translation>&amp;Fréquence (Hz)&#xa0;:</translation>
    </message>
    <message>
        <source>L&amp;oudness (LUFS):</source>
        <translation>S&amp;onie (LUFS)&#xa0;:</translation>
    </message>
    <message>
        <source>P&amp;eak (dBFS):</source>
        <translation>Crê&amp;te (dBFS)&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;SHA-256:</source>
        <translation>&amp;SHA-256&#xa0;:</translation>
    </message>
    <message>
        <source>Samples found</source>
        <translation>Échantillons trouvés</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>Archive</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Libellé</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>Fréquence</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>Canaux</translation>
    </message>
    <message>
        <source>Bits</source>
        <translation>Bits</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Durée</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Peak</source>
        <translation>Crête</translation>
    </message>
    <message>
        <source>Loudness</source>
        <translation>Sonie</translation>
    </message>
    <message>
        <source>&amp;Find</source>
        <translation>&amp;Chercher</translation>
    </message>
    <message>
        <source>Not a number: %1</source>
        <translation>Pas un nombre&#xa0;: %1</translation>
    </message>
    <message>
        <source>A SHA-256 is 64 hexadecimal digits.</source>
        <translation>Un SHA-256 compte 64 chiffres hexadécimaux.</translation>
    </message>
    <message>
        <source>The folder has no index yet.</source>
        <translation>Le dossier n’a pas encore d’index.</translation>
    </message>
    <message>
        <source>Samples found: %1</source>
        <translation>Échantillons trouvés&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>SBFManager::PatchConflictsDialog</name>
    <message>
        <source>change (%1 bytes)</source>
        <translation>modifier (%1 octets)</translation>
    </message>
    <message>
        <source>remove</source>
        <translation>supprimer</translation>
    </message>
    <message>
        <source>move after %1</source>
        <translation>déplacer après %1</translation>
    </message>
    <message>
        <source>move to start</source>
        <translation>déplacer au début</translation>
    </message>
    <message>
        <source>Patch Conflicts</source>
        <translation>Conflits entre correctifs</translation>
    </message>
    <message>
        <source>These patches do different things to the same samples. Choose what each sample becomes.</source>
        <translation>Ces correctifs font des choses différentes aux mêmes échantillons. Choisissez ce que devient chaque échantillon.</translation>
    </message>
    <message>
        <source>Conflicts</source>
        <translation>Conflits</translation>
    </message>
    <message>
        <source>Sample</source>
        <translation>Échantillon</translation>
    </message>
    <message>
        <source>What the patches do</source>
        <translation>Ce que font les correctifs</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Écouter</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>Garder</translation>
    </message>
    <message>
        <source>Base</source>
        <translation>Base</translation>
    </message>
    <message>
        <source>Play sample %1 as it is</source>
        <translation>Écouter l’échantillon %1 tel quel</translation>
    </message>
    <message>
        <source>Keep for sample %1</source>
        <translation>Garder pour l’échantillon %1</translation>
    </message>
    <message>
        <source>Play the sample as %1 makes it</source>
        <translation>Écouter l’échantillon tel que %1 le rend</translation>
    </message>
    <message>
        <source>Playing sample %1 as it is</source>
        <translation>Lecture de l’échantillon %1 tel quel</translation>
    </message>
    <message>
        <source>Playing the sample as %1 makes it</source>
        <translation>Lecture de l’échantillon tel que %1 le rend</translation>
    </message>
</context>
<context>
    <name>SBFManager::PlayButtonState</name>
    <message>
        <source>Playing Sample</source>
        <translation>Échantillon en cours d’écoute</translation>
    </message>
</context>
<context>
    <name>SBFManager::PropertiesPane</name>
    <message>
        <source>Properties</source>
        <translation>Propriétés</translation>
    </message>
    <message>
        <source>Sample:</source>
        <translation>Échantillon&#xa0;:</translation>
    </message>
    <message>
        <source>Header tag:</source>
        <translation>Étiquette d’en-tête&#xa0;:</translation>
    </message>
    <message>
        <source>Format tag:</source>
        <translation>Code de format&#xa0;:</translation>
    </message>
    <message>
        <source>Rate:</source>
        <translation>Fréquence&#xa0;:</translation>
    </message>
    <message>
        <source>Channels:</source>
        <translation>Canaux&#xa0;:</translation>
    </message>
    <message>
        <source>Bits:</source>
        <translation>Bits&#xa0;:</translation>
    </message>
    <message>
        <source>Block align:</source>
        <translation>Alignement de bloc&#xa0;:</translation>
    </message>
    <message>
        <source>Byte rate:</source>
        <translation>Débit en octets&#xa0;:</translation>
    </message>
    <message>
        <source>Frames:</source>
        <translation>Trames&#xa0;:</translation>
    </message>
    <message>
        <source>Duration:</source>
        <translation>Durée&#xa0;:</translation>
    </message>
    <message>
        <source>Peak:</source>
        <translation>Crête&#xa0;:</translation>
    </message>
    <message>
        <source>Loudness:</source>
        <translation>Sonie&#xa0;:</translation>
    </message>
    <message>
        <source>SHA-256:</source>
        <translation>SHA-256&#xa0;:</translation>
    </message>
    <message>
        <source>Of the sample&apos;s WAV file as Export writes it</source>
        <translation>Du fichier WAV de l’échantillon, tel qu’Exporter l’écrit</translation>
    </message>
    <message>
        <source>EBU R128 integrated loudness</source>
        <translation>Sonie intégrée selon EBU R128</translation>
    </message>
    <message>
        <source>Measuring…</source>
        <translation>Mesure en cours…</translation>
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
        <translation>Sans titre</translation>
    </message>
    <message>
        <source>1 unsaved edit</source>
        <translation>1 modification non enregistrée</translation>
    </message>
    <message>
        <source>%1 unsaved edits</source>
        <translation>%1 modifications non enregistrées</translation>
    </message>
    <message>
        <source>%1, %2, %3</source>
        <translation>%1, %2, %3</translation>
    </message>
    <message>
        <source> (the file has been changed by another program since)</source>
        <translation> (le fichier a été modifié depuis par un autre programme)</translation>
    </message>
    <message>
        <source> (the file is no longer there)</source>
        <translation> (le fichier n’existe plus)</translation>
    </message>
    <message>
        <source>SBF Manager ended without saving these edits:

%1

Recover them now?</source>
        <translation>SBF Manager s’est arrêté sans enregistrer ces modifications&#xa0;:

%1

Les récupérer maintenant&#xa0;?</translation>
    </message>
    <message>
        <source>Recover</source>
        <translation>Récupérer</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Abandonner</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Plus tard</translation>
    </message>
    <message>
        <source> (not a file you may write: it can only be saved with Save As)</source>
        <translation> (pas un fichier que vous pouvez écrire : il ne peut être enregistré qu’avec « Enregistrer sous »)</translation>
    </message>
    <message>
        <source>it is a link</source>
        <translation>c’est un lien</translation>
    </message>
    <message>
        <source>it is not a folder</source>
        <translation>ce n’est pas un dossier</translation>
    </message>
    <message>
        <source>it belongs to another user</source>
        <translation>il appartient à un autre utilisateur</translation>
    </message>
    <message>
        <source>other users can write to it</source>
        <translation>d’autres utilisateurs peuvent y écrire</translation>
    </message>
    <message>
        <source>The recovery folder %1 is not used: %2. No recovery copies are kept or offered until it is a folder of your own that no other user can write to.</source>
        <translation>Le dossier de récupération %1 n’est pas utilisé : %2. Aucune copie de récupération n’est conservée ni proposée tant que ce n’est pas un dossier à vous dans lequel aucun autre utilisateur ne peut écrire.</translation>
    </message>
</context>
<context>
    <name>SBFManager::SBFManagerDialog</name>
    <message>
        <source>Converting audio…</source>
        <translation>Conversion de l’audio…</translation>
    </message>
    <message>
        <source>Converting %1…</source>
        <translation>Conversion de %1…</translation>
    </message>
    <message>
        <source>Import Audio</source>
        <translation>Importer de l’audio</translation>
    </message>
    <message>
        <source>Replace with Audio</source>
        <translation>Remplacer par un fichier audio</translation>
    </message>
    <message>
        <source>These files were not added:
</source>
        <translation>Ces fichiers n’ont pas été ajoutés&#xa0;:
</translation>
    </message>
    <message>
        <source>Export all samples to folder</source>
        <translation>Exporter tous les échantillons dans un dossier</translation>
    </message>
    <message>
        <source>Export All</source>
        <translation>Tout exporter</translation>
    </message>
    <message>
        <source>Exporting samples…</source>
        <translation>Exportation des échantillons…</translation>
    </message>
    <message>
        <source>Rebuild archive from folder</source>
        <translation>Reconstruire l’archive depuis un dossier</translation>
    </message>
    <message>
        <source>sample %1, where %2 places a sample</source>
        <translation>échantillon %1, où %2 place un échantillon</translation>
    </message>
    <message>
        <source>sample %1, which %2 changes</source>
        <translation>échantillon %1, que %2 modifie</translation>
    </message>
    <message>
        <source>Create &amp;Patch…</source>
        <translation>Créer un &amp;correctif…</translation>
    </message>
    <message>
        <source>Appl&amp;y Patches…</source>
        <translation>A&amp;ppliquer des correctifs…</translation>
    </message>
    <message>
        <source>SBF patch (*.sbfpatch)</source>
        <translation>Correctif SBF (*.sbfpatch)</translation>
    </message>
    <message>
        <source>Save patch</source>
        <translation>Enregistrer le correctif</translation>
    </message>
    <message>
        <source>Apply patches</source>
        <translation>Appliquer des correctifs</translation>
    </message>
    <message>
        <source>Make the patch against</source>
        <translation>Créer le correctif par rapport à</translation>
    </message>
    <message>
        <source>Create a patch of the archive shown:</source>
        <translation>Créer un correctif de l’archive affichée&#xa0;:</translation>
    </message>
    <message>
        <source>the edits since the archive was opened</source>
        <translation>les modifications depuis l’ouverture de l’archive</translation>
    </message>
    <message>
        <source>against another archive…</source>
        <translation>par rapport à une autre archive…</translation>
    </message>
    <message>
        <source>%1 is no longer the archive that was opened: it has been saved over or changed since. Make the patch against another archive.</source>
        <translation>%1 n’est plus l’archive qui a été ouverte&#xa0;: elle a été écrasée ou modifiée depuis. Créez le correctif par rapport à une autre archive.</translation>
    </message>
    <message>
        <source>Not enough memory to make the patch.</source>
        <translation>Pas assez de mémoire pour créer le correctif.</translation>
    </message>
    <message>
        <source>There is nothing to patch: the archive shown is the same as %1.</source>
        <translation>Il n’y a rien à corriger&#xa0;: l’archive affichée est identique à %1.</translation>
    </message>
    <message>
        <source>Not enough memory to apply the patches.</source>
        <translation>Pas assez de mémoire pour appliquer les correctifs.</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>et %1 de plus</translation>
    </message>
    <message>
        <source>This archive does not hold every sample the patches need (numbered as in the archives they were made on):

%1

Apply the rest of the patches?</source>
        <translation>Cette archive ne contient pas tous les échantillons dont les correctifs ont besoin (numérotés comme dans les archives sur lesquelles ils ont été créés)&#xa0;:

%1

Appliquer le reste des correctifs&#x202f;?</translation>
    </message>
    <message>
        <source>The patches change nothing in this archive.</source>
        <translation>Les correctifs ne changent rien à cette archive.</translation>
    </message>
    <message>
        <source>Samples</source>
        <translation>Échantillons</translation>
    </message>
    <message>
        <source>Space or Enter plays the focused sample, Escape stops it, Delete removes it.</source>
        <translation>Espace ou Entrée joue l’échantillon sélectionné, Échap l’arrête, Suppr le supprime.</translation>
    </message>
    <message>
        <source>Waveform</source>
        <translation>Forme d’onde</translation>
    </message>
    <message>
        <source>The focused sample&apos;s sound; its value is the playing position.</source>
        <translation>Le son de l’échantillon sélectionné&#x202f;; sa valeur est la position de lecture.</translation>
    </message>
    <message>
        <source>Play Sample</source>
        <translation>Écouter l’échantillon</translation>
    </message>
    <message>
        <source>Stop Sample</source>
        <translation>Arrêter l’échantillon</translation>
    </message>
    <message>
        <source>Add Sample</source>
        <translation>Ajouter un échantillon</translation>
    </message>
    <message>
        <source>Move Sample Up</source>
        <translation>Monter l’échantillon</translation>
    </message>
    <message>
        <source>Move Sample Down</source>
        <translation>Descendre l’échantillon</translation>
    </message>
    <message>
        <source>Remove Sample</source>
        <translation>Supprimer l’échantillon</translation>
    </message>
    <message>
        <source>Replace Sample</source>
        <translation>Remplacer l’échantillon</translation>
    </message>
    <message>
        <source>Save changes to %1 before closing?</source>
        <translation>Enregistrer les modifications de «&#xa0;%1&#xa0;» avant de fermer&#x202f;?</translation>
    </message>
    <message>
        <source>Audio files (%1)</source>
        <translation>Fichiers audio (%1)</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>&amp;Nouveau</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Ouvrir</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Enregistrer</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>É&amp;dition</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Rétablir</translation>
    </message>
    <message>
        <source>&amp;Actions</source>
        <translation>A&amp;ctions</translation>
    </message>
    <message>
        <source>&amp;Export</source>
        <translation>&amp;Exporter</translation>
    </message>
    <message>
        <source>&amp;Import Audio…</source>
        <translation>&amp;Importer de l’audio…</translation>
    </message>
    <message>
        <source>Re&amp;place with Audio…</source>
        <translation>Rem&amp;placer par un fichier audio…</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>Affic&amp;hage</translation>
    </message>
    <message>
        <source>&amp;Waveform</source>
        <translation>&amp;Forme d’onde</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Aide</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;À propos</translation>
    </message>
    <message>
        <source>&amp;Play</source>
        <translation>&amp;Écouter</translation>
    </message>
    <message>
        <source>&amp;Export...</source>
        <translation>&amp;Exporter…</translation>
    </message>
    <message>
        <source>&amp;Replace...</source>
        <translation>&amp;Remplacer…</translation>
    </message>
    <message>
        <source>Re&amp;move</source>
        <translation>&amp;Supprimer</translation>
    </message>
    <message>
        <source>Move &amp;Up</source>
        <translation>&amp;Monter</translation>
    </message>
    <message>
        <source>Move &amp;Down</source>
        <translation>&amp;Descendre</translation>
    </message>
    <message>
        <source>&amp;Copy Offset</source>
        <translation>&amp;Copier le décalage</translation>
    </message>
    <message>
        <source>Load SBF File</source>
        <translation>Charger un fichier SBF</translation>
    </message>
    <message>
        <source>Save SBF File</source>
        <translation>Enregistrer le fichier SBF</translation>
    </message>
    <message>
        <source>Export sample to WAV</source>
        <translation>Exporter l’échantillon en WAV</translation>
    </message>
    <message>
        <source>Import RIFF WAV</source>
        <translation>Importer un WAV RIFF</translation>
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
        <translation>Impossible de régler la fréquence de %1 sur %2 Hz.</translation>
    </message>
    <message>
        <source>Set &amp;Rate…</source>
        <translation>Régler la &amp;fréquence…</translation>
    </message>
    <message>
        <source>Convert it to 16-bit mono?</source>
        <translation>Le convertir en mono 16&#xa0;bits&#xa0;?</translation>
    </message>
    <message>
        <source>Convert them to 16-bit mono?</source>
        <translation>Les convertir en mono 16&#xa0;bits&#xa0;?</translation>
    </message>
    <message>
        <source>Convert…</source>
        <translation>Convertir…</translation>
    </message>
    <message>
        <source>, line %1</source>
        <translation>, ligne %1</translation>
    </message>
    <message>
        <source>Add takes one file at a time: only %1 was used. Import Audio… or a drop on the list adds several.</source>
        <translation>Ajouter prend un fichier à la fois&#xa0;: seul %1 a été utilisé. «&#xa0;Importer de l’audio…&#xa0;» ou un dépôt sur la liste en ajoute plusieurs.</translation>
    </message>
    <message>
        <source>Export All cannot use %1: it already holds other files. Choose an empty folder, a new one, or one that Export All wrote before.</source>
        <translation>«&#xa0;Tout exporter&#xa0;» ne peut pas utiliser %1&#xa0;: il contient déjà d’autres fichiers. Choisissez un dossier vide, un nouveau dossier, ou un dossier écrit auparavant par «&#xa0;Tout exporter&#xa0;».</translation>
    </message>
    <message>
        <source>Export All cannot use %1: it is a file, not a folder.</source>
        <translation>«&#xa0;Tout exporter&#xa0;» ne peut pas utiliser %1&#xa0;: c’est un fichier, pas un dossier.</translation>
    </message>
    <message>
        <source>Exported 1 sample to %1.</source>
        <translation>1 échantillon exporté dans %1.</translation>
    </message>
    <message>
        <source>Exported %L1 samples to %2.</source>
        <translation>%L1 échantillons exportés dans %2.</translation>
    </message>
    <message>
        <source>%1 has no samples, so its changes cannot be saved. Discard them?</source>
        <translation>%1 ne contient aucun échantillon&#xa0;; ses modifications ne peuvent donc pas être enregistrées. Les abandonner&#xa0;?</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Abandonner</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>Ou&amp;vrir un fichier récent</translation>
    </message>
    <message>
        <source>Save &amp;As…</source>
        <translation>Enregistrer &amp;sous…</translation>
    </message>
    <message>
        <source>Export A&amp;ll…</source>
        <translation>&amp;Tout exporter…</translation>
    </message>
    <message>
        <source>Re&amp;build from Folder…</source>
        <translation>&amp;Reconstruire depuis un dossier…</translation>
    </message>
    <message>
        <source>&amp;Clear Menu</source>
        <translation>&amp;Effacer la liste</translation>
    </message>
    <message>
        <source>Export selected samples to folder</source>
        <translation>Exporter les échantillons sélectionnés dans un dossier</translation>
    </message>
    <message>
        <source>Export cannot use %1: it is a file, not a folder.</source>
        <translation>Exporter ne peut pas utiliser %1&#xa0;: c’est un fichier, pas un dossier.</translation>
    </message>
    <message>
        <source>Export cannot create the folder %1.</source>
        <translation>Exporter ne peut pas créer le dossier %1.</translation>
    </message>
    <message>
        <source>%1 already holds %L2 of these files. Replace them?</source>
        <translation>%1 contient déjà %L2 de ces fichiers. Les remplacer&#xa0;?</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exporter</translation>
    </message>
    <message>
        <source>Saved %1.</source>
        <translation>%1 enregistré.</translation>
    </message>
    <message>
        <source>&amp;Filter</source>
        <translation>&amp;Filtrer</translation>
    </message>
    <message>
        <source>&amp;Go to Sample…</source>
        <translation>A&amp;ller à l’échantillon…</translation>
    </message>
    <message>
        <source>File &amp;Order</source>
        <translation>&amp;Ordre du fichier</translation>
    </message>
    <message>
        <source>Shows the samples in the archive&apos;s own order again.</source>
        <translation>Affiche de nouveau les échantillons dans l’ordre de l’archive.</translation>
    </message>
    <message>
        <source>Go to Sample</source>
        <translation>Aller à l’échantillon</translation>
    </message>
    <message>
        <source>Sample number:</source>
        <translation>Numéro d’échantillon&#xa0;:</translation>
    </message>
    <message>
        <source>There is no Sample %1: the numbers go from 0 to %2.</source>
        <translation>Il n’y a pas d’échantillon %1&#xa0;: les numéros vont de 0 à %2.</translation>
    </message>
    <message>
        <source>Move Up and Move Down work in file order: choose View, File Order and clear the filter to use them.</source>
        <translation>Monter et Descendre agissent dans l’ordre du fichier&#xa0;: choisissez Affichage, Ordre du fichier et videz le filtre pour les utiliser.</translation>
    </message>
    <message>
        <source>&amp;Columns</source>
        <translation>&amp;Colonnes</translation>
    </message>
    <message>
        <source>Pr&amp;operties…</source>
        <translation>Pr&amp;opriétés…</translation>
    </message>
    <message>
        <source>Propert&amp;ies…</source>
        <translation>&amp;Propriétés…</translation>
    </message>
    <message>
        <source>Drag</source>
        <translation>Glisser</translation>
    </message>
    <message>
        <source>Preparing samples to drag…</source>
        <translation>Préparation des échantillons à glisser…</translation>
    </message>
    <message>
        <source>Open &amp;Folder…</source>
        <translation>Ouvrir un &amp;dossier…</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Outils</translation>
    </message>
    <message>
        <source>&amp;Search Folder…</source>
        <translation>&amp;Rechercher dans le dossier…</translation>
    </message>
    <message>
        <source>Find &amp;Duplicates…</source>
        <translation>Trouver les &amp;doublons…</translation>
    </message>
    <message>
        <source>Open folder of archives</source>
        <translation>Ouvrir un dossier d’archives</translation>
    </message>
    <message>
        <source>Not a folder: %1</source>
        <translation>Pas un dossier&#xa0;: %1</translation>
    </message>
    <message>
        <source>%1 no longer holds sample %2.</source>
        <translation>%1 ne contient plus l’échantillon %2.</translation>
    </message>
    <message>
        <source>Cannot play sample %1 of %2.</source>
        <translation>Impossible de lire l’échantillon %1 de %2.</translation>
    </message>
    <message>
        <source>&amp;Compare…</source>
        <translation>&amp;Comparer…</translation>
    </message>
    <message>
        <source>Compare: the first archive (A)</source>
        <translation>Comparer : la première archive (A)</translation>
    </message>
    <message>
        <source>Compare: the second archive (B)</source>
        <translation>Comparer : la seconde archive (B)</translation>
    </message>
    <message>
        <source>no sample found</source>
        <translation>aucun échantillon trouvé</translation>
    </message>
    <message>
        <source>Cannot compare %1: %2</source>
        <translation>Impossible de comparer %1 : %2</translation>
    </message>
</context>
<context>
    <name>SBFManager::SampleRefsDialog</name>
    <message>
        <source>&amp;Play</source>
        <translation>&amp;Écouter</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Ouvrir</translation>
    </message>
</context>
<context>
    <name>SBFManager::SampleTableModel</name>
    <message>
        <source>Sample Number</source>
        <translation>Numéro d’échantillon</translation>
    </message>
    <message>
        <source>Header Tag</source>
        <translation>Étiquette d’en-tête</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>Décalage</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Durée</translation>
    </message>
    <message>
        <source>Sample %1</source>
        <translation>Échantillon %1</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1&#xa0;octets</translation>
    </message>
    <message>
        <source>%1 secs</source>
        <translation>%1&#xa0;s</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>Fréquence</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Durée (min:s)</translation>
    </message>
    <message>
        <source>Peak</source>
        <translation>Crête</translation>
    </message>
    <message>
        <source>Loudness</source>
        <translation>Sonie</translation>
    </message>
</context>
<context>
    <name>SBFManager::SetRateDialog</name>
    <message>
        <source>Set Rate</source>
        <translation>Régler la fréquence</translation>
    </message>
    <message>
        <source> Hz</source>
        <translation> Hz</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>Fréquence</translation>
    </message>
    <message>
        <source>The rate %1 plays at, now %2 Hz. The audio is not resampled: a higher rate plays faster and higher, a lower one slower and lower.</source>
        <translation>La fréquence à laquelle %1 est lu, actuellement %2 Hz. L’audio n’est pas rééchantillonné&#xa0;: une fréquence plus haute le lit plus vite et plus aigu, une plus basse plus lentement et plus grave.</translation>
    </message>
    <message>
        <source>&amp;Rate:</source>
        <translation>&amp;Fréquence&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Preview</source>
        <translation>&amp;Écouter</translation>
    </message>
    <message>
        <source>Playing Preview</source>
        <translation>Lecture de l’aperçu</translation>
    </message>
</context>
<context>
    <name>SBFManager::StatusLine</name>
    <message>
        <source>Undone: %1</source>
        <translation>Annulé&#xa0;: %1</translation>
    </message>
    <message>
        <source>Done: %1</source>
        <translation>Fait&#xa0;: %1</translation>
    </message>
    <message>
        <source>1 sample</source>
        <translation>1 échantillon</translation>
    </message>
    <message>
        <source>%L1 samples</source>
        <translation>%L1 échantillons</translation>
    </message>
    <message>
        <source>%1, %2, %3</source>
        <translation>%1, %2, %3</translation>
    </message>
    <message>
        <source>%L1 selected: %2, %3</source>
        <translation>%L1 sélectionnés&#xa0;: %2, %3</translation>
    </message>
</context>
<context>
    <name>SBFManager::UndoCommands</name>
    <message>
        <source>Apply Patches</source>
        <translation>l’application des correctifs</translation>
    </message>
    <message>
        <source>Add %1</source>
        <translation>l’ajout (%1)</translation>
    </message>
    <message>
        <source>Add %1 Samples</source>
        <translation>l’ajout de %1 échantillons</translation>
    </message>
    <message>
        <source>Remove %1</source>
        <translation>la suppression (%1)</translation>
    </message>
    <message>
        <source>Move Up %1</source>
        <translation>la montée (%1)</translation>
    </message>
    <message>
        <source>Move Down %1</source>
        <translation>la descente (%1)</translation>
    </message>
    <message>
        <source>Replace %1</source>
        <translation>le remplacement (%1)</translation>
    </message>
    <message>
        <source>Rebuild from Folder</source>
        <translation>la reconstruction depuis un dossier</translation>
    </message>
    <message>
        <source>Set Rate of %1</source>
        <translation>le réglage de la fréquence (%1)</translation>
    </message>
    <message>
        <source>Remove %L1 Samples</source>
        <translation>la suppression de %L1 échantillons</translation>
    </message>
    <message>
        <source>Move Up %L1 Samples</source>
        <translation>la montée de %L1 échantillons</translation>
    </message>
    <message>
        <source>Move Down %L1 Samples</source>
        <translation>la descente de %L1 échantillons</translation>
    </message>
</context>
<context>
    <name>SBFManager::WaveformView</name>
    <message>
        <source>No sample</source>
        <translation>Aucun échantillon</translation>
    </message>
    <message>
        <source>%1 of %2 seconds</source>
        <translation>%1 sur %2 secondes</translation>
    </message>
    <message>
        <source>Stopped, %1 seconds</source>
        <translation>Arrêté, %1 secondes</translation>
    </message>
    <message>
        <source>Stopped at %1 of %2 seconds</source>
        <translation>Arrêté à %1 sur %2 secondes</translation>
    </message>
    <message>
        <source>%1 / %2, frame %3</source>
        <translation>%1 / %2, trame %3</translation>
    </message>
</context>
<context>
    <name>SBFManager::WorkspacePane</name>
    <message>
        <source>Search archives</source>
        <translation>Rechercher des archives</translation>
    </message>
    <message>
        <source>Indexing progress</source>
        <translation>Progression de l’indexation</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>Archive</translation>
    </message>
    <message>
        <source>Samples</source>
        <translation>Échantillons</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Archives in the folder</source>
        <translation>Archives du dossier</translation>
    </message>
    <message>
        <source>Indexing…</source>
        <translation>Indexation…</translation>
    </message>
    <message>
        <source>unreadable</source>
        <translation>illisible</translation>
    </message>
    <message>
        <source>Archives: %1</source>
        <translation>Archives&#xa0;: %1</translation>
    </message>
    <message>
        <source>(unreadable: %1)</source>
        <translation>(illisibles&#xa0;: %1)</translation>
    </message>
    <message>
        <source>(indexing cancelled)</source>
        <translation>(indexation annulée)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Stop indexing: archives read so far are kept</source>
        <translation>Arrêter l’indexation&#xa0;: les archives déjà lues sont conservées</translation>
    </message>
</context>
<context>
    <name>sbf::message</name>
    <message>
        <source>Error Loading SBF File</source>
        <translation>Erreur lors du chargement du fichier SBF</translation>
    </message>
    <message>
        <source>Error Saving SBF File</source>
        <translation>Erreur lors de l’enregistrement du fichier SBF</translation>
    </message>
    <message>
        <source>SBF has no samples</source>
        <translation>Le fichier SBF ne contient aucun échantillon</translation>
    </message>
    <message>
        <source>Error Importing Sample</source>
        <translation>Erreur lors de l’importation de l’échantillon</translation>
    </message>
    <message>
        <source>Unsupported sample format. Ensure 16bit Mono RIFF.</source>
        <translation>Format d’échantillon non pris en charge. Utilisez du RIFF mono 16 bits.</translation>
    </message>
    <message>
        <source>Error Exporting Sample</source>
        <translation>Erreur lors de l’exportation de l’échantillon</translation>
    </message>
    <message>
        <source>Error Loading SBF Patch</source>
        <translation>Erreur lors du chargement du correctif SBF</translation>
    </message>
    <message>
        <source>Error Saving SBF Patch</source>
        <translation>Erreur lors de l’enregistrement du correctif SBF</translation>
    </message>
    <message>
        <source>not enough memory</source>
        <translation>mémoire insuffisante</translation>
    </message>
</context>
<context>
    <name>winMain</name>
    <message>
        <source>No recovery copies to open.
</source>
        <translation>Aucune copie de récupération à ouvrir.
</translation>
    </message>
    <message>
        <source>sbfmanager: no recovery copy numbered %1
</source>
        <translation>sbfmanager&#xa0;: aucune copie de récupération numéro %1
</translation>
    </message>
</context>
</TS>
