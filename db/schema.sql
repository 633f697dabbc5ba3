-- Schema of the receipt database (SQLCipher). Kept in column order: the three receipt tables
-- share one column list so that "insert into A select * from B" copies every column.
-- Types: text → TEXT COLLATE NOCASE (= and like ignore letter case); long/short → INTEGER;
-- double → REAL; currency (dj) → REAL, rounded to four decimals when bound;
-- date-time → TEXT 'yyyy-MM-dd HH:mm:ss'; counter → INTEGER PRIMARY KEY AUTOINCREMENT.
-- Passwords in zgxxb.mm are salted Argon2id hashes, never the typed text.

-- Current receipts.
CREATE TABLE P_ORDERD (
    BILLID INTEGER,
    ITEMNO INTEGER,
    GOODSID INTEGER,
    QTY REAL,
    PRICE REAL,
    TAXRATE REAL,
    DISC REAL,
    EXEQTY REAL,
    STOPED INTEGER,
    CANCELED INTEGER,
    rq TEXT,
    jkdw TEXT(200) COLLATE NOCASE,
    sjxh TEXT(20) COLLATE NOCASE,
    sppy TEXT(100) COLLATE NOCASE,
    Bzsm TEXT(20) COLLATE NOCASE,
    zg TEXT(20) COLLATE NOCASE,
    kj TEXT(20) COLLATE NOCASE,
    skr TEXT(20) COLLATE NOCASE,
    cost REAL,
    pxxh INTEGER,
    lbmc TEXT(100) COLLATE NOCASE,
    fkzt TEXT(20) COLLATE NOCASE,
    cmc TEXT(100) COLLATE NOCASE,
    nf TEXT(4) COLLATE NOCASE,
    yf TEXT(2) COLLATE NOCASE,
    bzsm1 TEXT(60) COLLATE NOCASE,
    bhmc TEXT(100) COLLATE NOCASE,
    bhh TEXT(30) COLLATE NOCASE,
    sccjd REAL,
    bccjd REAL,
    bl REAL,
    cjdl REAL,
    bdl REAL,
    hbdl REAL,
    dj REAL,
    hjdl REAL,
    tpr TEXT COLLATE NOCASE,
    scye REAL,
    bcye REAL,
    bcss REAL,
    cbdh TEXT COLLATE NOCASE,
    cpxsh TEXT COLLATE NOCASE,
    dysj TEXT,
    addr TEXT COLLATE NOCASE,
    khyh TEXT COLLATE NOCASE,
    yhzh TEXT COLLATE NOCASE,
    qt TEXT COLLATE NOCASE,
    dw TEXT COLLATE NOCASE,
    dw1 TEXT COLLATE NOCASE,
    cjdl1 REAL,
    dj1 REAL,
    je1 REAL,
    dw2 TEXT COLLATE NOCASE,
    cjdl2 REAL,
    dj2 REAL,
    je2 REAL,
    dw3 TEXT COLLATE NOCASE,
    cjdl3 REAL,
    dj3 REAL,
    je3 REAL,
    iid INTEGER PRIMARY KEY AUTOINCREMENT
);
-- Archived receipts (iid copied from P_ORDERD).
CREATE TABLE P_ORDERDBAK (
    BILLID INTEGER,
    ITEMNO INTEGER,
    GOODSID INTEGER,
    QTY REAL,
    PRICE REAL,
    TAXRATE REAL,
    DISC REAL,
    EXEQTY REAL,
    STOPED INTEGER,
    CANCELED INTEGER,
    rq TEXT,
    jkdw TEXT(200) COLLATE NOCASE,
    sjxh TEXT(20) COLLATE NOCASE,
    sppy TEXT(100) COLLATE NOCASE,
    Bzsm TEXT(20) COLLATE NOCASE,
    zg TEXT(20) COLLATE NOCASE,
    kj TEXT(20) COLLATE NOCASE,
    skr TEXT(20) COLLATE NOCASE,
    cost REAL,
    pxxh INTEGER,
    lbmc TEXT(100) COLLATE NOCASE,
    fkzt TEXT(20) COLLATE NOCASE,
    cmc TEXT(100) COLLATE NOCASE,
    nf TEXT(4) COLLATE NOCASE,
    yf TEXT(2) COLLATE NOCASE,
    bzsm1 TEXT(60) COLLATE NOCASE,
    bhmc TEXT(100) COLLATE NOCASE,
    bhh TEXT(30) COLLATE NOCASE,
    sccjd REAL,
    bccjd REAL,
    bl REAL,
    cjdl REAL,
    bdl REAL,
    hbdl REAL,
    dj REAL,
    hjdl REAL,
    tpr TEXT COLLATE NOCASE,
    scye REAL,
    bcye REAL,
    bcss REAL,
    cbdh TEXT COLLATE NOCASE,
    cpxsh TEXT COLLATE NOCASE,
    dysj TEXT,
    addr TEXT COLLATE NOCASE,
    khyh TEXT COLLATE NOCASE,
    yhzh TEXT COLLATE NOCASE,
    qt TEXT COLLATE NOCASE,
    dw TEXT COLLATE NOCASE,
    dw1 TEXT COLLATE NOCASE,
    cjdl1 REAL,
    dj1 REAL,
    je1 REAL,
    dw2 TEXT COLLATE NOCASE,
    cjdl2 REAL,
    dj2 REAL,
    je2 REAL,
    dw3 TEXT COLLATE NOCASE,
    cjdl3 REAL,
    dj3 REAL,
    je3 REAL,
    iid INTEGER
);
-- Deleted receipts (iid copied from P_ORDERD).
CREATE TABLE P_ORDERD_del (
    BILLID INTEGER,
    ITEMNO INTEGER,
    GOODSID INTEGER,
    QTY REAL,
    PRICE REAL,
    TAXRATE REAL,
    DISC REAL,
    EXEQTY REAL,
    STOPED INTEGER,
    CANCELED INTEGER,
    rq TEXT,
    jkdw TEXT(200) COLLATE NOCASE,
    sjxh TEXT(20) COLLATE NOCASE,
    sppy TEXT(100) COLLATE NOCASE,
    Bzsm TEXT(20) COLLATE NOCASE,
    zg TEXT(20) COLLATE NOCASE,
    kj TEXT(20) COLLATE NOCASE,
    skr TEXT(20) COLLATE NOCASE,
    cost REAL,
    pxxh INTEGER,
    lbmc TEXT(100) COLLATE NOCASE,
    fkzt TEXT(20) COLLATE NOCASE,
    cmc TEXT(100) COLLATE NOCASE,
    nf TEXT(4) COLLATE NOCASE,
    yf TEXT(2) COLLATE NOCASE,
    bzsm1 TEXT(60) COLLATE NOCASE,
    bhmc TEXT(100) COLLATE NOCASE,
    bhh TEXT(30) COLLATE NOCASE,
    sccjd REAL,
    bccjd REAL,
    bl REAL,
    cjdl REAL,
    bdl REAL,
    hbdl REAL,
    dj REAL,
    hjdl REAL,
    tpr TEXT COLLATE NOCASE,
    scye REAL,
    bcye REAL,
    bcss REAL,
    cbdh TEXT COLLATE NOCASE,
    cpxsh TEXT COLLATE NOCASE,
    dysj TEXT,
    addr TEXT COLLATE NOCASE,
    khyh TEXT COLLATE NOCASE,
    yhzh TEXT COLLATE NOCASE,
    qt TEXT COLLATE NOCASE,
    dw TEXT COLLATE NOCASE,
    dw1 TEXT COLLATE NOCASE,
    cjdl1 REAL,
    dj1 REAL,
    je1 REAL,
    dw2 TEXT COLLATE NOCASE,
    cjdl2 REAL,
    dj2 REAL,
    je2 REAL,
    dw3 TEXT COLLATE NOCASE,
    cjdl3 REAL,
    dj3 REAL,
    je3 REAL,
    iid INTEGER
);
-- Print staging rows: every value already formatted as text.
CREATE TABLE tb_fhzb (
    lbmc TEXT COLLATE NOCASE,
    fkzt TEXT COLLATE NOCASE,
    cost TEXT COLLATE NOCASE,
    rq TEXT COLLATE NOCASE,
    skr TEXT COLLATE NOCASE,
    sjxh TEXT COLLATE NOCASE,
    pxxh TEXT COLLATE NOCASE,
    cmc TEXT COLLATE NOCASE,
    nf TEXT COLLATE NOCASE,
    yf TEXT COLLATE NOCASE,
    bzsm1 TEXT COLLATE NOCASE,
    bhmc TEXT COLLATE NOCASE,
    bhh TEXT COLLATE NOCASE,
    sccjd TEXT COLLATE NOCASE,
    bccjd TEXT COLLATE NOCASE,
    bl TEXT COLLATE NOCASE,
    cjdl TEXT COLLATE NOCASE,
    bdl TEXT COLLATE NOCASE,
    hbdl TEXT COLLATE NOCASE,
    hjdl TEXT COLLATE NOCASE,
    dj TEXT COLLATE NOCASE,
    tpr TEXT COLLATE NOCASE,
    scye TEXT COLLATE NOCASE,
    bcye TEXT COLLATE NOCASE,
    bcss TEXT COLLATE NOCASE,
    cbdh TEXT COLLATE NOCASE,
    cpxsh TEXT COLLATE NOCASE,
    dysj TEXT COLLATE NOCASE,
    addr TEXT COLLATE NOCASE,
    khyh TEXT COLLATE NOCASE,
    yhzh TEXT COLLATE NOCASE,
    qt TEXT COLLATE NOCASE,
    jedx TEXT COLLATE NOCASE,
    dw TEXT COLLATE NOCASE,
    dw1 TEXT COLLATE NOCASE,
    cjdl1 TEXT COLLATE NOCASE,
    dj1 TEXT COLLATE NOCASE,
    je1 TEXT COLLATE NOCASE,
    dw2 TEXT COLLATE NOCASE,
    cjdl2 TEXT COLLATE NOCASE,
    dj2 TEXT COLLATE NOCASE,
    je2 TEXT COLLATE NOCASE,
    dw3 TEXT COLLATE NOCASE,
    cjdl3 TEXT COLLATE NOCASE,
    dj3 TEXT COLLATE NOCASE,
    je3 TEXT COLLATE NOCASE
);
-- Customers (meter accounts).
CREATE TABLE hhb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    hh TEXT(30) COLLATE NOCASE,
    hm TEXT(100) COLLATE NOCASE,
    hmpy TEXT COLLATE NOCASE,
    cmc TEXT(100) COLLATE NOCASE,
    cmcpy TEXT COLLATE NOCASE,
    dd REAL,
    addr TEXT COLLATE NOCASE,
    khyh TEXT COLLATE NOCASE,
    yhzh TEXT COLLATE NOCASE,
    qt TEXT COLLATE NOCASE,
    cbdh TEXT COLLATE NOCASE,
    cpxsh TEXT COLLATE NOCASE
);
-- Operators.
CREATE TABLE zgxxb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    zgxm TEXT(20) COLLATE NOCASE,
    py TEXT COLLATE NOCASE,
    mm TEXT,
    bz TEXT COLLATE NOCASE
);
-- Project (community) names.
CREATE TABLE cmcb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    cmc TEXT(100) COLLATE NOCASE,
    cmcpy TEXT COLLATE NOCASE
);
-- Tier prices: exactly the three rows 第一档, 第二档, 第三档.
CREATE TABLE csszb (
    nr TEXT COLLATE NOCASE,
    qs REAL,
    js REAL,
    dj REAL
);
-- Sums of the archived receipts, which the reports read instead of the whole history: per
-- receipt day ('yyyy-MM-dd'), payee, ticket writer and project (tjrb), and per fee month and
-- project (tjyb). Archiving adds the sums of the receipts it moves, deleting an archived receipt
-- adds its negative; zs counts the receipts, yebd is the change of balances (bcye - scye).
CREATE TABLE tjrb (
    rq TEXT,
    skr TEXT(20) COLLATE NOCASE,
    tpr TEXT COLLATE NOCASE,
    cmc TEXT(100) COLLATE NOCASE,
    zs INTEGER,
    cost REAL,
    bcss REAL,
    cjdl1 REAL,
    cjdl2 REAL,
    cjdl3 REAL,
    je1 REAL,
    je2 REAL,
    je3 REAL,
    yebd REAL
);
CREATE TABLE tjyb (
    nf TEXT(4) COLLATE NOCASE,
    yf TEXT(2) COLLATE NOCASE,
    cmc TEXT(100) COLLATE NOCASE,
    zs INTEGER,
    cost REAL,
    bcss REAL,
    cjdl1 REAL,
    cjdl2 REAL,
    cjdl3 REAL,
    je1 REAL,
    je2 REAL,
    je3 REAL,
    yebd REAL
);
-- Last receipt number issued per category.
CREATE TABLE sjxhb (
    lbmc TEXT(100) COLLATE NOCASE,
    sjxh INTEGER
);
-- Receipt numbers that have been used.
CREATE TABLE bciidb (
    sjxh TEXT(20) COLLATE NOCASE,
    lbmc TEXT(100) COLLATE NOCASE
);

CREATE INDEX ix_orderd_bhh ON P_ORDERD(bhh, nf, yf);
CREATE INDEX ix_orderd_sjxh ON P_ORDERD(sjxh, lbmc);
CREATE INDEX ix_orderd_pxxh ON P_ORDERD(pxxh, iid);
CREATE INDEX ix_orderdbak_bhh ON P_ORDERDBAK(bhh, nf, yf);
CREATE INDEX ix_orderdbak_sjxh ON P_ORDERDBAK(sjxh, lbmc);
-- One index serves the history queries by fee month and by date within the year, and holds
-- what their count and total read (every further index of the history makes archiving slower).
CREATE INDEX ix_orderdbak_query ON P_ORDERDBAK(nf, yf, rq, bhmc, cost);
CREATE INDEX ix_orderd_del_sjxh ON P_ORDERD_del(sjxh, lbmc);
CREATE INDEX ix_hhb_hh ON hhb(hh);
CREATE INDEX ix_hhb_hm ON hhb(hm);
CREATE INDEX ix_hhb_hmpy ON hhb(hmpy);
CREATE INDEX ix_cmcb_cmc ON cmcb(cmc);
CREATE INDEX ix_cmcb_cmcpy ON cmcb(cmcpy);
CREATE INDEX ix_bciidb ON bciidb(sjxh, lbmc);
CREATE INDEX ix_sjxhb ON sjxhb(lbmc);
CREATE INDEX ix_zgxxb_py ON zgxxb(py);
-- tjrb has no index: archiving appends to it, where an index by day would take each receipt's
-- day at a place of its own (archiving a period of scattered days became several times slower);
-- a report reads it whole, a few rows per day. tjyb has a few rows per month.
CREATE INDEX ix_tjyb ON tjyb(nf, yf, cmc);

-- Raised with every schema change; db/schema_upgrade.cpp brings older databases up to it.
PRAGMA user_version = 5;
