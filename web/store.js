// The saved game in the browser's storage for the site (IndexedDB): read into the game's
// file system before the game starts, written back each time the game has saved it. Owns
// the database "shardfield" and the claim on the saved game: one tab at a time saves its
// game; another tab plays, saves no game, and leaves only a higher high score it reaches.
// Also keeps the score table, its replays and the player's name there, which every tab
// shares: the game changes the table one tab at a time (a Web Lock), each change taking in
// the table the other tabs stored (src/platform/platform_web.cpp calls the hooks below).
// Used by shardfield-page.js and scores.js; reads and writes emscripten's FS and ENV,
// nothing else.
'use strict';

window.Shardfield = window.Shardfield || {};

Shardfield.store = (() => {
  const home = '/home/shardfield';  // the game's HOME in emscripten's file system
  const stateName = '.shardfield-state';
  const statePath = `${home}/${stateName}`;
  const databaseName = 'shardfield';
  // One object store, "files": the state file under its name, as { contents, mode,
  // timestamp }; and under "high " and a tab's id, { high }, the high score a tab that
  // saved no game reached. Each tab writes only keys of its own, with no read first, so a
  // write begun as the page goes away still commits, and no tab's write undoes another's.
  const filesName = 'files';
  const highPrefix = 'high ';
  // Where the first web builds kept the file: emscripten's generic home, whose store any
  // other emscripten page of the site shares (and may empty when it syncs its own files).
  const legacy = { database: '/home/web_user', objects: 'FILE_DATA', key: '/home/web_user/.shardfield-state' };
  const lockName = 'shardfield saved game';
  // The score table (docs/scores.md) as the game writes it, under "scores"; each kept replay
  // under "replay " and its file name; the player's name under "name", as { name }.
  const scoresKey = 'scores';
  const replayPrefix = 'replay ';
  const nameKey = 'name';
  const scoresFolder = `${home}/.local/share/shardfield`;
  const tablePath = `${scoresFolder}/scores`;
  const replaysFolder = `${scoresFolder}/replays`;
  const settingsPath = `${home}/.config/shardfield/settings.ini`;
  const scoresLock = 'shardfield scores';
  const scoresChannel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(scoresLock) : null;
  const scoresListeners = [];  // told when a table is stored, by this tab or another
  scoresChannel?.addEventListener('message', () => scoresListeners.forEach(listener => listener()));

  // The state file as far as the page needs it: the game's two header lines, then the high
  // score, a little-endian 32-bit word at byte 42.
  const header = new TextEncoder().encode('Shardfield State File\n2001.12.01\n');
  const stateSize = 2766;
  const highAt = 42;

  const tab = crypto.randomUUID ? crypto.randomUUID() : String(Math.random()).slice(2);
  let db = null;       // the open database; null without storage
  let claimed = true;  // this tab saves its game
  let saving = null;       // the last write, or null before the first
  let release = () => {};  // gives the claim up

  const warn = (what, error) => console.warn(`Shardfield: ${what}:`, describe(error));

  function describe(error) {
    if (error?.name === 'QuotaExceededError')
      return "the browser's storage for this site is full (QuotaExceededError)";
    if (error instanceof Error || error instanceof DOMException)
      return error.message ? `${error.name}: ${error.message}` : error.name;
    return String(error);
  }

  // The high score of a file the game wrote, or null for anything else.
  function highScore(contents) {
    if (!contents || contents.length !== stateSize || header.some((byte, i) => contents[i] !== byte))
      return null;
    return new DataView(contents.buffer, contents.byteOffset, contents.length).getInt32(highAt, true);
  }

  function withHigh(contents, high) {
    const copy = new Uint8Array(contents);
    new DataView(copy.buffer).setInt32(highAt, high, true);
    return copy;
  }

  // Settles when the transaction has committed; rejects with its error when it failed.
  const committed = transaction => new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onabort = () => reject(transaction.error || new Error('the write was abandoned'));
  });

  function openDatabase() {
    return new Promise(resolve => {
      if (typeof indexedDB === 'undefined' || !indexedDB) {
        console.warn('Shardfield: this browser offers no storage (IndexedDB); the game is not kept.');
        return resolve(null);
      }
      const request = indexedDB.open(databaseName, 1);
      request.onupgradeneeded = () => request.result.createObjectStore(filesName);
      request.onsuccess = () => {
        request.result.onversionchange = () => request.result.close();  // the site's data cleared
        resolve(request.result);
      };
      request.onerror = () => {
        warn('the browser storage could not be opened', request.error);
        resolve(null);
      };
    });
  }

  // The claim: held through the Web Locks API until the page goes. A page reloaded, or
  // closed and opened again, lets its claim go only once it has gone, which on a busy
  // machine can be after the new page asks: a claim held is waited for a moment before it
  // is taken for another tab's. Where the browser has no Web Locks (a page served over
  // plain HTTP from another machine), the tabs ask each other.
  const claimWait = 2000;  // ms
  function claim() {
    if (navigator.locks) {
      return new Promise(resolve => {
        const waited = new AbortController();
        const timer = setTimeout(() => waited.abort(), claimWait);
        navigator.locks.request(lockName, { signal: waited.signal }, () => {
          clearTimeout(timer);
          resolve(true);
          return new Promise(done => { release = done; });
        }).catch(error => resolve(error?.name !== 'AbortError'));
      });
    }
    return typeof BroadcastChannel === 'function' ? claimByAsking() : Promise.resolve(true);
  }

  // A tab that holds the game answers every question; of two that ask at the same time the
  // one with the smaller id wins, and answers a larger one's question with its own (a tab
  // that opened after it asked never heard it). No answer within a moment: nobody holds it.
  function claimByAsking() {
    return new Promise(resolve => {
      const channel = new BroadcastChannel(lockName);
      let state = 'asking';
      const settle = won => {
        state = won ? 'holding' : 'refused';
        if (won)
          release = () => channel.close();
        else
          channel.close();
        resolve(won);
      };
      channel.onmessage = ({ data }) => {
        if (state === 'holding' && data.ask)
          channel.postMessage({ held: true });
        else if (state === 'asking' && (data.held || (data.ask && data.ask < tab)))
          settle(false);
        else if (state === 'asking' && data.ask)
          channel.postMessage({ ask: tab });
      };
      channel.postMessage({ ask: tab });
      setTimeout(() => state === 'asking' && settle(true), 200);
    });
  }

  // The file and the highest score other tabs left. The tab that holds the game also drops
  // the scores its file already has.
  async function readStore() {
    const transaction = db.transaction(filesName, claimed ? 'readwrite' : 'readonly');
    const files = transaction.objectStore(filesName);
    let file = null;
    let high = null;
    files.get(stateName).onsuccess = event => { file = event.target.result || null; };
    const range = IDBKeyRange.bound(highPrefix, highPrefix + '\uffff');
    files.openCursor(range).onsuccess = event => {
      const cursor = event.target.result;
      if (!cursor)
        return;
      const left = cursor.value.high;
      const kept = highScore(file?.contents);
      if (claimed && kept !== null && left <= kept)
        cursor.delete();
      else if (high === null || left > high)
        high = left;
      cursor.continue();
    };
    await committed(transaction);
    return { file, high };
  }

  // The first web builds' file, read where they kept it: { file, old } with the open
  // database, or null when there is none (and then no database is made there).
  function readLegacy() {
    return new Promise(resolve => {
      if (typeof indexedDB === 'undefined' || !indexedDB)
        return resolve(null);
      const request = indexedDB.open(legacy.database);
      request.onupgradeneeded = () => request.transaction.abort();  // none: create nothing
      request.onerror = () => resolve(null);
      request.onsuccess = () => {
        const old = request.result;
        if (!old.objectStoreNames.contains(legacy.objects)) {
          old.close();
          return resolve(null);
        }
        const get = old.transaction(legacy.objects).objectStore(legacy.objects).get(legacy.key);
        get.onerror = () => {
          old.close();
          resolve(null);
        };
        get.onsuccess = () => {
          if (!get.result)
            old.close();
          resolve(get.result ? { file: get.result, old } : null);
        };
      };
    });
  }

  // The legacy file carried over by the tab that holds the game, unless a save of its own
  // got there first, and then removed from the shared store.
  async function carryOver({ file, old }) {
    try {
      const copy = db.transaction(filesName, 'readwrite');
      const files = copy.objectStore(filesName);
      files.get(stateName).onsuccess = event => {
        if (!event.target.result)
          files.put(file, stateName);
      };
      await committed(copy);
      const drop = old.transaction(legacy.objects, 'readwrite');
      drop.objectStore(legacy.objects).delete(legacy.key);
      await committed(drop);
    } catch (error) {
      warn('the saved game could not be carried over to its own storage', error);
    }
    old.close();
  }

  // Into the game's file system. The first web build saved its file with no permission
  // bits, which the file system then refuses to read: the owner always gets read and write.
  function install(file, high) {
    if (!file)
      return;
    let contents = new Uint8Array(file.contents);
    const kept = highScore(contents);
    if (high !== null && kept !== null && high > kept)
      contents = withHigh(contents, high);
    FS.writeFile(statePath, contents);
    FS.chmod(statePath, (file.mode & 0o777) | 0o600);
  }

  // A stored value under key, or null.
  async function stored(key) {
    const transaction = db.transaction(filesName, 'readonly');
    let value = null;
    transaction.objectStore(filesName).get(key).onsuccess = event => { value = event.target.result || null; };
    await committed(transaction);
    return value;
  }

  // The table's kept replays: the fifth field of each entry's line (docs/scores.md).
  function tableEntries(contents) {
    if (!contents)
      return [];
    const lines = new TextDecoder().decode(contents).split('\n');
    if (lines[0] !== 'Shardfield score table' || lines[1] !== '1')
      return [];
    const entries = [];
    for (const line of lines.slice(2)) {
      if (line === 'end')
        return entries;
      const f = line.split('\t');
      // A kept replay's name is a name in its folder, never a path (src/scores/table.cpp).
      if (f.length !== 9 || (f[4] !== '-' && !/^[A-Za-z0-9_-][A-Za-z0-9._-]{0,59}\.sfr$/.test(f[4])))
        return [];
      entries.push({ score: Number(f[0]), level: Number(f[1]), ended: f[2], seed: Number(f[3]),
                     replay: f[4] === '-' ? null : f[4], firstFrame: Number(f[5]),
                     lastFrame: Number(f[6]), continued: f[7] === 'continued', name: f[8] });
    }
    return [];  // no end: damaged, as the game would find it
  }

  function writeInto(path, contents) {
    FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
    FS.writeFile(path, contents);
  }

  // The table and the name, for the game's file system before it starts.
  async function lookAtScores() {
    try {
      const [table, name] = await Promise.all([stored(scoresKey), stored(nameKey)]);
      return { table: table?.contents || null, name: name?.name || null };
    } catch (error) {
      warn('the score table could not be read from the browser storage', error);
      return { table: null, name: null };
    }
  }

  // The claim and the file, begun as soon as the page knows it plays a game (begin), while
  // the game itself still downloads and compiles. A storage that fails is reported on the
  // console, and the game goes on as it does without a state file.
  async function look() {
    const legacyFile = readLegacy();  // at the same time: most often there is none
    [claimed, db] = await Promise.all([claim(), openDatabase()]);
    if (!db)
      return { file: null, high: null, scores: { table: null, name: null } };
    const scores = lookAtScores();
    try {
      const [{ file, high }, kept] = await Promise.all([readStore(), legacyFile]);
      if (file || !kept) {
        kept?.old.close();
        return { file, high, scores: await scores };
      }
      if (claimed)
        carryOver(kept);  // while the game starts
      else
        kept.old.close();
      return { file: kept.file, high, scores: await scores };
    } catch (error) {
      warn('the saved game could not be read from the browser storage', error);
      return { file: null, high: null, scores: await scores };
    }
  }
  let found = null;
  const begin = () => {
    found = found || look();
  };

  // Before the game starts (emscripten's preRun): the file into the game's home. Resolves
  // with whether this tab holds the game.
  async function start() {
    ENV.HOME = home;
    FS.mkdir(home);
    begin();
    const { file, high, scores } = await found;
    try {
      install(file, high);
    } catch (error) {
      warn('the saved game could not be handed to the game', error);
    }
    try {
      if (scores.table)
        writeInto(tablePath, scores.table);
      if (scores.name)
        writeInto(settingsPath, `name = ${scores.name}\n`);
    } catch (error) {
      warn('the score table could not be handed to the game', error);
    }
    return claimed;
  }

  // The game's hooks around a change of the table: the other tabs kept out, and the table
  // they stored taken in, until the table the game wrote is stored; the replays no entry
  // keeps any more go with it.
  let releaseScores = null;
  async function scoresChangeBegins() {
    // A few seconds at most for a tab stuck in its change, as the desktop waits for a copy.
    if (navigator.locks) {
      await new Promise(held => {
        const waited = typeof AbortSignal.timeout === 'function' ? { signal: AbortSignal.timeout(5000) } : {};
        navigator.locks.request(scoresLock, waited, () => new Promise(release => {
          releaseScores = release;
          held();
        })).catch(() => held());
      });
    }
    if (!db)
      return;
    try {
      const table = await stored(scoresKey);
      if (table)
        writeInto(tablePath, table.contents);
    } catch (error) {
      warn('the score table could not be read from the browser storage', error);
    }
  }

  async function scoresChangeEnds() {
    try {
      let contents = null;
      try {
        contents = FS.readFile(tablePath);
      } catch {
        // no table written
      }
      if (db && contents) {
        const transaction = db.transaction(filesName, 'readwrite');
        const files = transaction.objectStore(filesName);
        files.put({ contents, timestamp: new Date() }, scoresKey);
        const kept = new Set(tableEntries(contents).map(entry => entry.replay).filter(Boolean));
        files.openKeyCursor(IDBKeyRange.bound(replayPrefix, replayPrefix + '\uffff')).onsuccess = event => {
          const cursor = event.target.result;
          if (!cursor)
            return;
          if (!kept.has(cursor.key.slice(replayPrefix.length)))
            files.delete(cursor.key);
          cursor.continue();
        };
        await committed(transaction);
        scoresChannel?.postMessage('changed');
        for (const listener of scoresListeners)
          listener();
      }
    } catch (error) {
      warn('the score table could not be written to the browser storage', error);
      Shardfield.page?.notice(`The score table could not be kept: ${describe(error)}`);
    } finally {
      releaseScores?.();
      releaseScores = null;
    }
  }

  // A replay the game kept beside the table, into the storage; and one it let go.
  function keepReplay(name) {
    if (!db)
      return;
    let contents;
    try {
      contents = FS.readFile(`${replaysFolder}/${name}`);
    } catch {
      return;
    }
    const transaction = db.transaction(filesName, 'readwrite');
    transaction.objectStore(filesName).put({ contents }, replayPrefix + name);
    committed(transaction).catch(error => {
      warn('a replay of the score table could not be written to the browser storage', error);
      Shardfield.page?.notice(`A replay of the score table could not be kept: ${describe(error)}`);
    });
  }

  function forgetReplay(name) {
    if (!db)
      return;
    const transaction = db.transaction(filesName, 'readwrite');
    transaction.objectStore(filesName).delete(replayPrefix + name);
    committed(transaction).catch(error => warn('a replay could not be removed from the browser storage', error));
  }

  // A kept replay's bytes: the game's own copy, or the storage's; null for none.
  async function replayBytes(name) {
    try {
      return FS.readFile(`${replaysFolder}/${name}`);
    } catch {
      // not written by this tab
    }
    if (!db)
      return null;
    return (await stored(replayPrefix + name))?.contents || null;
  }

  // Into the game's file system before the game watches it.
  async function fetchReplay(name) {
    const path = `${replaysFolder}/${name}`;
    if (FS.analyzePath(path).exists)
      return;
    try {
      const contents = await replayBytes(name);
      if (contents)
        writeInto(path, contents);
    } catch (error) {
      warn('a replay of the score table could not be read from the browser storage', error);
    }
  }

  // The table as stored, for the page's list of it: its entries, best first.
  async function scores() {
    if (!db)
      db = await openDatabase();
    if (!db)
      return [];
    try {
      return tableEntries((await stored(scoresKey))?.contents);
    } catch (error) {
      warn('the score table could not be read from the browser storage', error);
      return [];
    }
  }

  async function playerName() {
    if (!db)
      db = await openDatabase();
    return db ? (await stored(nameKey))?.name || null : null;
  }

  async function keepPlayerName(name) {
    if (!db)
      db = await openDatabase();
    if (!db)
      throw new Error('this browser offers no storage');
    const transaction = db.transaction(filesName, 'readwrite');
    transaction.objectStore(filesName).put({ name }, nameKey);
    await committed(transaction);
  }

  // What the game has just saved, into the store. Resolves with null once it has
  // committed, or with the reason it did not (a full store accepts the write and then
  // aborts the whole transaction).
  function persist() {
    let contents = null;
    let mode = 0o100644;
    try {
      contents = FS.readFile(statePath);
      mode = FS.stat(statePath).mode;
    } catch {
      // nothing saved
    }
    saving = new Promise(resolve => {
      const fail = error => {
        warn('the saved game could not be written to the browser storage', error);
        resolve(describe(error));
      };
      if (!db)
        return fail('no storage');
      if (!contents)
        return fail('the game wrote no file');
      try {
        const transaction = db.transaction(filesName, 'readwrite');
        committed(transaction).then(() => resolve(null), fail);
        const files = transaction.objectStore(filesName);
        if (claimed) {
          files.put({ contents, mode, timestamp: new Date() }, stateName);
        } else {
          const high = highScore(contents);
          if (high !== null)
            files.put({ high }, highPrefix + tab);
        }
        if (transaction.commit)
          transaction.commit();  // now, not when this task ends: the page may be going
      } catch (thrown) {
        fail(thrown);
      }
    });
    return saving;
  }

  return {
    home,
    statePath,
    begin,
    start,
    persist,
    scoresChangeBegins,
    scoresChangeEnds,
    keepReplay,
    forgetReplay,
    fetchReplay,
    replayBytes,
    scores,
    playerName,
    keepPlayerName,
    // Told when this tab or another has stored a new table.
    onScoresChanged: listener => scoresListeners.push(listener),
    // The last write, as persist resolves it; undefined when nothing was written.
    saving: () => saving || Promise.resolve(undefined),
    claimed: () => claimed,
    // Once the game has ended and its last write settled: another tab may take the game.
    release: () => (saving || Promise.resolve()).then(() => release()),
  };
})();
