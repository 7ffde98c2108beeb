<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Chart</name>
    <message>
        <source>Photon energy in keV</source>
        <translation>Photon energy in keV</translation>
    </message>
    <message>
        <source>Relative</source>
        <translation>Relative</translation>
    </message>
    <message>
        <source>Photon</source>
        <translation>photon</translation>
    </message>
    <message>
        <source>number</source>
        <translation>number</translation>
    </message>
    <message>
        <source>cm</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>keV</source>
        <translation>keV</translation>
    </message>
</context>
<context>
    <name>Diagram</name>
    <message>
        <source>X線</source>
        <translation>X-rays</translation>
    </message>
    <message>
        <source>ファントム</source>
        <translation>Phantom</translation>
    </message>
    <message>
        <source>FSD = 80cm</source>
        <translation>FSD = 80&#xa0;cm</translation>
    </message>
    <message>
        <source>20×20cm</source>
        <translation>20&#xa0;×&#xa0;20&#xa0;cm</translation>
    </message>
    <message>
        <source>30×30×20cm</source>
        <translation>30&#xa0;×&#xa0;30&#xa0;×&#xa0;20&#xa0;cm</translation>
    </message>
    <message>
        <source>10cm</source>
        <translation>10&#xa0;cm</translation>
    </message>
    <message>
        <source>100cm</source>
        <translation>100&#xa0;cm</translation>
    </message>
    <message>
        <source>左</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>右</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>視点</source>
        <translation>Viewer</translation>
    </message>
</context>
<context>
    <name>Form1</name>
    <message>
        <source>  Quentra</source>
        <translation>  Quentra</translation>
    </message>
    <message>
        <source>Quentra</source>
        <translation>Quentra</translation>
    </message>
    <message>
        <source>クロス法で立体視して下さい</source>
        <translation>Cross your eyes to see depth</translation>
    </message>
    <message>
        <source>© Quentra developers</source>
        <translation>© Quentra developers</translation>
    </message>
    <message>
        <source>Geometry</source>
        <translation>Geometry</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Form2</name>
    <message>
        <source> 入射Ｘ線スペクトル</source>
        <translation> Incident X-ray spectrum</translation>
    </message>
    <message>
        <source>入射光子総数</source>
        <translation>Incident photons</translation>
    </message>
    <message>
        <source>個</source>
        <translation> </translation>
    </message>
    <message>
        <source>透過１次光子</source>
        <translation>Transmitted primary</translation>
    </message>
    <message>
        <source>被照射体内での</source>
        <translation>Interactions</translation>
    </message>
    <message>
        <source>相互作用回数</source>
        <translation>in the phantom</translation>
    </message>
    <message>
        <source>光電効果</source>
        <translation>Photoelectric</translation>
    </message>
    <message>
        <source>回</source>
        <translation> </translation>
    </message>
    <message>
        <source>干渉性散乱</source>
        <translation>Coherent</translation>
    </message>
    <message>
        <source>非干渉性散乱</source>
        <translation>Incoherent</translation>
    </message>
    <message>
        <source>照 射 条 件</source>
        <translation>Exposure conditions</translation>
    </message>
    <message>
        <source>ターゲット角度 = 12°</source>
        <translation>Target angle = 12°</translation>
    </message>
    <message>
        <source>整流方式 = 定電圧波形</source>
        <translation>Waveform = constant potential</translation>
    </message>
    <message>
        <source>Ｘ線管電圧</source>
        <translation>Tube voltage</translation>
    </message>
    <message>
        <source>kV</source>
        <translation>kV</translation>
    </message>
    <message>
        <source>固有ろ過</source>
        <translation>Inherent filtration</translation>
    </message>
    <message>
        <source>mmAl</source>
        <translation>mm&#xa0;Al</translation>
    </message>
    <message>
        <source>Alフィルタ</source>
        <translation>Al filter</translation>
    </message>
    <message>
        <source>Cuフィルタ</source>
        <translation>Cu filter</translation>
    </message>
    <message>
        <source>mmCu</source>
        <translation>mm&#xa0;Cu</translation>
    </message>
    <message>
        <source>焦点-被射体間距離 FSD = 80cm</source>
        <translation>Focus–surface distance (FSD) = 80&#xa0;cm</translation>
    </message>
    <message>
        <source>照射野サイズ 20×20cm at FSD</source>
        <translation>Field size 20&#xa0;×&#xa0;20&#xa0;cm at FSD</translation>
    </message>
    <message>
        <source>ファントム 30×30×20cm  ICRU 軟部組織</source>
        <translation>Phantom 30&#xa0;×&#xa0;30&#xa0;×&#xa0;20&#xa0;cm, ICRU soft tissue</translation>
    </message>
    <message>
        <source>１クリック当たりの入射光子数</source>
        <translation>Incident photons per click</translation>
    </message>
    <message>
        <source>↓</source>
        <translation>↓</translation>
    </message>
    <message>
        <source>光子のトレース速度</source>
        <translation>Photon trace speed</translation>
    </message>
    <message>
        <source> 入射一次線 </source>
        <translation> Primary </translation>
    </message>
    <message>
        <source> 非干渉性散乱線 </source>
        <translation> Incoherent </translation>
    </message>
    <message>
        <source> 干渉性散乱線 </source>
        <translation> Coherent </translation>
    </message>
    <message>
        <source>  Quentra  ( Monte Carlo Simulation )</source>
        <translation>  Quentra  ( Monte Carlo Simulation )</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>高速</source>
        <translation>Fast</translation>
    </message>
    <message>
        <source>中速</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>低速</source>
        <translation>Slow</translation>
    </message>
</context>
<context>
    <name>Form3</name>
    <message>
        <source>Geometry</source>
        <translation>Geometry</translation>
    </message>
    <message>
        <source>幾何学的配置</source>
        <translation>Geometry</translation>
    </message>
    <message>
        <source>模式図</source>
        <translation>Sketch</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>Ｘ線管電圧</source>
        <translation>Tube voltage</translation>
    </message>
    <message>
        <source>固有ろ過</source>
        <translation>Inherent filtration</translation>
    </message>
    <message>
        <source>Alフィルタ</source>
        <translation>Al filter</translation>
    </message>
    <message>
        <source>Cuフィルタ</source>
        <translation>Cu filter</translation>
    </message>
    <message>
        <source>（%1 %2 と読み取りました）</source>
        <translation> (read as %1 %2)</translation>
    </message>
    <message>
        <source>「%1」の値「%2」%3</source>
        <translation>“%2” in “%1”%3</translation>
    </message>
    <message>
        <source>%1は負の厚さです。
ろ過の厚さには 0 mm 以上の値を入力してください。</source>
        <translation>%1 is a negative thickness.
Enter a filtration of 0 mm or more.</translation>
    </message>
    <message>
        <source>%1では 5 keV 以上の光子が発生しません。
管電圧には 5 kV 以上の値を入力してください（150 kV 以上は 149.5 kV で計算します）。</source>
        <translation>With %1, the tube emits no photons of 5 keV or more.
Enter a tube voltage of 5 kV or more (150 kV and above are computed as 149.5 kV).</translation>
    </message>
    <message>
        <source>%1ではろ過が厚すぎて、5 keV 以上の光子が透過しません。
%2をもっと薄くしてください。</source>
        <translation>With %1, no photons of 5 keV or more get through the filtration.
Make “%2” thinner.</translation>
    </message>
    <message>
        <source>作業フォルダ %1</source>
        <translation>the working directory %1</translation>
    </message>
    <message>
        <source>データファイルが見つからないため、シミュレーションを開始できません。
ICRU.dat、Tungsten.dat、Aluminum.dat、Copper.dat のそろったフォルダを、次の順に探しました。
</source>
        <translation>The data files were not found, so the simulation cannot start.
These folders were searched, in this order, for one that holds ICRU.dat, Tungsten.dat, Aluminum.dat and Copper.dat:
</translation>
    </message>
    <message>
        <source>
・%1：フォルダがありません</source>
        <translation>
• %1: no such folder</translation>
    </message>
    <message>
        <source>
・%1：%2 がありません</source>
        <translation>
• %1: no %2</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>データファイルを読み込めないため、シミュレーションを開始できません。
読み込んだフォルダ：%1</source>
        <translation>A data file could not be read, so the simulation cannot start.
Read from: %1</translation>
    </message>
    <message>
        <source>データファイル %1 を読み込めないため、シミュレーションを開始できません。
読み込んだフォルダ：%2</source>
        <translation>The data file %1 could not be read, so the simulation cannot start.
Read from: %2</translation>
    </message>
    <message>
        <source>
（作業フォルダに4つのデータファイルがそろっているときは、インストールされたデータより先にそれを読み込みます。）</source>
        <translation>
(When the working directory holds all four data files, the program reads them from there, before the installed data.)</translation>
    </message>
    <message>
        <source>%1 の %2 行目 %3 文字目が数として読めません。</source>
        <translation>%1 cannot be read at line %2, column %3: what stands there is not a number.</translation>
    </message>
    <message>
        <source>%1 の %2 行目 %3 文字目の値は計算に使えません。</source>
        <translation>%1 holds a value that cannot be used at line %2, column %3.</translation>
    </message>
    <message>
        <source>%1 が途中で終わっていて、数が足りません。</source>
        <translation>%1 ends before all its numbers: some are missing.</translation>
    </message>
    <message>
        <source>%1 はデータファイルとしては長すぎます。</source>
        <translation>%1 is far too long to be a data file.</translation>
    </message>
    <message>
        <source>%1 を開けません（ないか、読み取りが許されていません）。</source>
        <translation>%1 cannot be opened: it is missing, or reading it is not allowed.</translation>
    </message>
    <message>
        <source>%1 を読み取る途中でエラーが起きました。</source>
        <translation>Reading %1 failed part of the way through.</translation>
    </message>
    <message>
        <source>詳細：%1</source>
        <translation>Details: %1</translation>
    </message>
    <message>
        <source>シミュレーションを続けられません。

%1</source>
        <translation>The simulation cannot go on.

%1</translation>
    </message>
    <message>
        <source>（大きすぎて数として扱えません）</source>
        <translation> (a number too large to use)</translation>
    </message>
    <message>
        <source>（大きすぎて数として扱えません）</source>
        <comment>negative</comment>
        <translation> (a negative number too large to use)</translation>
    </message>
</context>
</TS>
