<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>AboutDlg</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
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
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:11pt;&quot;&gt;Varnelo Utility Version: &lt;/span&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:11pt; font-weight:600;&quot;&gt;2.0 &lt;/span&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:9pt; font-weight:600;&quot;&gt;Release&lt;/span&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:11pt; font-weight:600;&quot;&gt; &lt;/span&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:11pt;&quot;&gt;(für Mac OSX (X86_64))&lt;/span&gt;&lt;/p&gt;
&lt;p align=&quot;center&quot; style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;a href=&quot;http://www.varnelo.example&quot;&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:10pt; text-decoration: underline; color:#0000ff;&quot;&gt;http://www.varnelo.example &lt;/span&gt;&lt;/a&gt;&lt;/p&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:11pt;&quot;&gt;Copyright © 2026 Varnelo Utility. Alle Rechte vorbehalten.&lt;/span&gt;&lt;/p&gt;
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
        <translation>Sprache</translation>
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
        <translation>Version:</translation>
    </message>
    <message>
        <source>Memory:</source>
        <translation>Speicher:</translation>
    </message>
    <message>
        <source>Check Info</source>
        <translation>Info abrufen</translation>
    </message>
    <message>
        <source>Port Configuration</source>
        <translation>Port-Einstellungen</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>T</source>
        <translation>T</translation>
    </message>
    <message>
        <source>GPS Data Read</source>
        <translation>GPS-Daten auslesen</translation>
    </message>
    <message>
        <source>Data Saved Path :</source>
        <translation>Speicherordner:</translation>
    </message>
    <message>
        <source>Data Download</source>
        <translation>Daten herunterladen</translation>
    </message>
    <message>
        <source>Erase Memory</source>
        <translation>Speicher löschen</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Firmware&#xa0;Update</source>
        <translation>Firmware aktualisieren</translation>
    </message>
    <message>
        <source>[Warning]: Updating firmware is a dangerous operation.Please confirm whether the file format of firmware is correct before updating. And make sure do not unplug the connecting cable between the device and computer during the period of downloading.</source>
        <translation>[Warnung]: Das Aktualisieren der Firmware ist ein riskanter Vorgang. Prüfen Sie vorher, ob die Firmware-Datei das richtige Format hat, und ziehen Sie das Kabel zwischen Gerät und Computer während der Übertragung nicht ab.</translation>
    </message>
    <message>
        <source>Firmware Path:</source>
        <translation>Firmware-Datei:</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Durchsuchen...</translation>
    </message>
    <message>
        <source>Download Update</source>
        <translation>Firmware übertragen</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>GPS Data Path :</source>
        <translation>Speicherordner:</translation>
    </message>
    <message>
        <source>Download Data</source>
        <translation>Daten herunterladen</translation>
    </message>
    <message>
        <source>Firmware Upgrade</source>
        <translation>Firmware aktualisieren</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen...</translation>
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
        <translation>Port konnte nicht geöffnet werden!</translation>
    </message>
    <message>
        <source>Connect Device Time Out failed!</source>
        <translation>Zeitüberschreitung: Das Gerät antwortet nicht!</translation>
    </message>
    <message>
        <source>Please check the usb cable.</source>
        <translation>Bitte prüfen Sie das USB-Kabel.</translation>
    </message>
    <message>
        <source>Free:  </source>
        <translation>Frei: </translation>
    </message>
    <message>
        <source>Total:  </source>
        <translation>Gesamt: </translation>
    </message>
    <message>
        <source>Erasing memory</source>
        <translation>Speicher wird gelöscht</translation>
    </message>
    <message>
        <source>Are you sure you want to erase the memory?</source>
        <translation>Möchten Sie den Speicher wirklich löschen?</translation>
    </message>
    <message>
        <source>Erase memory completed!</source>
        <translation>Der Speicher wurde gelöscht!</translation>
    </message>
    <message>
        <source>Data download is in progress.</source>
        <translation>Die Daten werden heruntergeladen.</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Ordner wählen</translation>
    </message>
    <message>
        <source> No Data Download! </source>
        <translation> Keine Daten heruntergeladen! </translation>
    </message>
    <message>
        <source>Data save finished!</source>
        <translation>Die Daten wurden gespeichert!</translation>
    </message>
    <message>
        <source> Save file failed ! please check file permissions .</source>
        <translation> Die Datei konnte nicht gespeichert werden! Bitte prüfen Sie die Zugriffsrechte.</translation>
    </message>
    <message>
        <source>Open firmware file failed! Please check the firmware file path.</source>
        <translation>Die Firmware-Datei konnte nicht geöffnet werden! Bitte prüfen Sie den Pfad.</translation>
    </message>
    <message>
        <source>check firmware file size!</source>
        <translation>Bitte prüfen Sie die Größe der Firmware-Datei!</translation>
    </message>
    <message>
        <source>Firmware updating is in progress.</source>
        <translation>Die Firmware wird aktualisiert.</translation>
    </message>
    <message>
        <source>Firmware updating finished!</source>
        <translation>Die Firmware wurde aktualisiert!</translation>
    </message>
    <message>
        <source>Upgrade Failed.</source>
        <translation>Aktualisierung fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Read firmware file failed! Nothing was sent.</source>
        <translation>Die Firmware-Datei konnte nicht gelesen werden! Es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>Firmware file has a line longer than 255 bytes! Nothing was sent.</source>
        <translation>Die Firmware-Datei enthält eine Zeile mit mehr als 255 Bytes! Es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>Firmware file holds a zero byte! Nothing was sent.</source>
        <translation>Die Firmware-Datei enthält ein Nullbyte! Es wurde nichts gesendet.</translation>
    </message>
</context>
</TS>
