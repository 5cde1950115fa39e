<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>AboutDlg</name>
    <message>
        <source>Dialog</source>
        <translation>Dialogue</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;Lucida Grande&apos;; font-size:13pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;img src=&quot;:/image/logo.png&quot; width=&quot;231&quot; height=&quot;63&quot; /&gt;&lt;/p&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:11pt;&quot;&gt;Varnelo Utility Version:&lt;/span&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:11pt; font-weight:600;&quot;&gt;2.0 &lt;/span&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:9pt; font-weight:600;&quot;&gt;Release&lt;/span&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:11pt; font-weight:600;&quot;&gt; &lt;/span&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:11pt;&quot;&gt;(Apply to Mac  OSX (X86_64))&lt;/span&gt;&lt;/p&gt;
&lt;p align=&quot;center&quot; style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;a href=&quot;http://www.varnelo.example&quot;&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:10pt; text-decoration: underline; color:#0000ff;&quot;&gt;http://www.varnelo.example &lt;/span&gt;&lt;/a&gt;&lt;/p&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:11pt;&quot;&gt;Copyright © 2026 Varnelo Utility. All rights reserved.&lt;/span&gt;&lt;/p&gt;
&lt;p style=&quot;-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px; font-family:&apos;SimSun&apos;; font-size:9pt;&quot;&gt;&lt;br /&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;Lucida Grande&apos;; font-size:13pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;img src=&quot;:/image/logo.png&quot; width=&quot;231&quot; height=&quot;63&quot; /&gt;&lt;/p&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:11pt;&quot;&gt;Varnelo Utility Version&#xa0;: &lt;/span&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:11pt; font-weight:600;&quot;&gt;2.0 &lt;/span&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:9pt; font-weight:600;&quot;&gt;Release&lt;/span&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:11pt; font-weight:600;&quot;&gt; &lt;/span&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:11pt;&quot;&gt;(pour Mac OSX (X86_64))&lt;/span&gt;&lt;/p&gt;
&lt;p align=&quot;center&quot; style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;a href=&quot;http://www.varnelo.example&quot;&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:10pt; text-decoration: underline; color:#0000ff;&quot;&gt;http://www.varnelo.example &lt;/span&gt;&lt;/a&gt;&lt;/p&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:11pt;&quot;&gt;Copyright © 2026 Varnelo Utility. Tous droits réservés.&lt;/span&gt;&lt;/p&gt;
&lt;p style=&quot;-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px; font-family:&apos;SimSun&apos;; font-size:9pt;&quot;&gt;&lt;br /&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Varnelo Utility Ver2.0 Release</source>
        <translation>Varnelo Utility Ver2.0 Release</translation>
    </message>
    <message>
        <source>&amp;Varnelo</source>
        <translation>&amp;Varnelo</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>     English</source>
        <translation>     English</translation>
    </message>
    <message>
        <source>     Français</source>
        <translation>     Français</translation>
    </message>
    <message>
        <source>     Deutsch</source>
        <translation>     Deutsch</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version&#xa0;:</translation>
    </message>
    <message>
        <source>Memory:</source>
        <translation>Mémoire&#xa0;:</translation>
    </message>
    <message>
        <source>Check Info</source>
        <translation>Lire les infos</translation>
    </message>
    <message>
        <source>Port Configuration</source>
        <translation>Configuration du port</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port&#xa0;:</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>T</source>
        <translation>T</translation>
    </message>
    <message>
        <source>GPS Data Read</source>
        <translation>Lecture des données GPS</translation>
    </message>
    <message>
        <source>Data Saved Path :</source>
        <translation>Dossier des données&#xa0;:</translation>
    </message>
    <message>
        <source>Data Download</source>
        <translation>Télécharger</translation>
    </message>
    <message>
        <source>Erase Memory</source>
        <translation>Effacer la mémoire</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Firmware&#xa0;Update</source>
        <translation>Mise à jour du firmware</translation>
    </message>
    <message>
        <source>[Warning]: Updating firmware is a dangerous operation.Please confirm whether the file format of firmware is correct before updating. And make sure do not unplug the connecting cable between the device and computer during the period of downloading.</source>
        <translation>[Attention]&#xa0;: la mise à jour du firmware est une opération risquée. Avant de la lancer, vérifiez que le fichier de firmware est au bon format, et ne débranchez pas le câble qui relie l&apos;appareil à l&apos;ordinateur pendant le transfert.</translation>
    </message>
    <message>
        <source>Firmware Path:</source>
        <translation>Fichier de firmware&#xa0;:</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Parcourir...</translation>
    </message>
    <message>
        <source>Download Update</source>
        <translation>Installer la mise à jour</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>À &amp;propos</translation>
    </message>
    <message>
        <source>GPS Data Path :</source>
        <translation>Dossier des données&#xa0;:</translation>
    </message>
    <message>
        <source>Download Data</source>
        <translation>Télécharger</translation>
    </message>
    <message>
        <source>Firmware Upgrade</source>
        <translation>Mise à jour du firmware</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Parcourir...</translation>
    </message>
    <message>
        <source> </source>
        <translation> </translation>
    </message>
    <message>
        <source>  </source>
        <translation>  </translation>
    </message>
    <message>
        <source>open port failed!</source>
        <translation>Échec de l&apos;ouverture du port&#xa0;!</translation>
    </message>
    <message>
        <source>Connect Device Time Out failed!</source>
        <translation>L&apos;appareil ne répond pas&#xa0;: délai de connexion dépassé&#xa0;!</translation>
    </message>
    <message>
        <source>Please check the usb cable.</source>
        <translation>Veuillez vérifier le câble USB.</translation>
    </message>
    <message>
        <source>Free:  </source>
        <translation>Libre&#xa0;: </translation>
    </message>
    <message>
        <source>Total:  </source>
        <translation>Total&#xa0;: </translation>
    </message>
    <message>
        <source>Erasing memory</source>
        <translation>Effacement de la mémoire</translation>
    </message>
    <message>
        <source>Are you sure you want to erase the memory?</source>
        <translation>Voulez-vous vraiment effacer la mémoire&#xa0;?</translation>
    </message>
    <message>
        <source>Erase memory completed!</source>
        <translation>Mémoire effacée&#xa0;!</translation>
    </message>
    <message>
        <source>Data download is in progress.</source>
        <translation>Téléchargement des données en cours.</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Choisir un dossier</translation>
    </message>
    <message>
        <source> No Data Download! </source>
        <translation> Aucune donnée téléchargée&#xa0;! </translation>
    </message>
    <message>
        <source>Data save finished!</source>
        <translation>Données enregistrées&#xa0;!</translation>
    </message>
    <message>
        <source> Save file failed ! please check file permissions .</source>
        <translation> Impossible d&apos;enregistrer le fichier&#xa0;! Vérifiez les droits d&apos;accès.</translation>
    </message>
    <message>
        <source>Open firmware file failed! Please check the firmware file path.</source>
        <translation>Impossible d&apos;ouvrir le fichier de firmware&#xa0;! Vérifiez son chemin d&apos;accès.</translation>
    </message>
    <message>
        <source>check firmware file size!</source>
        <translation>Vérifiez la taille du fichier de firmware&#xa0;!</translation>
    </message>
    <message>
        <source>Firmware updating is in progress.</source>
        <translation>Mise à jour du firmware en cours.</translation>
    </message>
    <message>
        <source>Firmware updating finished!</source>
        <translation>Mise à jour du firmware terminée&#xa0;!</translation>
    </message>
    <message>
        <source>Upgrade Failed.</source>
        <translation>Échec de la mise à jour.</translation>
    </message>
    <message>
        <source>Read firmware file failed! Nothing was sent.</source>
        <translation>Échec de la lecture du fichier de firmware&#xa0;! Rien n&apos;a été envoyé.</translation>
    </message>
    <message>
        <source>Firmware file has a line longer than 255 bytes! Nothing was sent.</source>
        <translation>Le fichier de firmware contient une ligne de plus de 255 octets&#xa0;! Rien n&apos;a été envoyé.</translation>
    </message>
    <message>
        <source>Firmware file holds a zero byte! Nothing was sent.</source>
        <translation>Le fichier de firmware contient un octet nul&#xa0;! Rien n&apos;a été envoyé.</translation>
    </message>
</context>
</TS>
