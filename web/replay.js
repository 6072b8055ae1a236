// Replays on the page. The run being played is recorded (the game's --record, into the
// game's file system) and saved as a file on R or the Save button, in play and after the
// end, each save under a name of its own. A replay file dropped on the page, chosen with the Watch button, or named in the
// address (?replay=URL, of this site only) is played back verified (the game's --replay),
// with the viewer's keys as on the desktop; the page's store of the saved game is neither
// read nor written for it (shardfield-page.js leaves it alone). Owns the folders /recording
// and /replay of the game's file system, the root's class watching, and the Save and
// Watch buttons.
'use strict';

window.Shardfield = window.Shardfield || {};

Shardfield.replay = (() => {
  const root = document.documentElement;
  const maxSize = 16 * 1024 * 1024;  // the most a replay holds; the game refuses more by its size
  // How long the server of a replay named in the address may keep the page waiting: for
  // each part of its answer (the first, and every one after), and for the whole of it.
  const silence = 15000;  // ms
  const longest = 120000;  // ms
  const picker = document.getElementById('replay-file');

  // The name of a saved replay: the moment of the save, so that each save of a run is a
  // file of its own; saves within one second are told apart by a number after it.
  const two = n => String(n).padStart(2, '0');
  const stamp = date => `shardfield-${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}-` +
                        `${two(date.getHours())}${two(date.getMinutes())}${two(date.getSeconds())}`;
  let lastStamp = '';
  let sameStamp = 0;  // saves before this one with the same stamp
  function saveName() {
    const now = stamp(new Date());
    sameStamp = now === lastStamp ? sameStamp + 1 : 0;
    lastStamp = now;
    return sameStamp === 0 ? `${now}.sfr` : `${now}-${sameStamp + 1}.sfr`;
  }
  const recordPath = `/recording/${stamp(new Date())}.sfr`;
  let recording = false;  // the game was started with --record
  let ended = false;      // the game has ended

  // A file's name as the game's messages name it: its last part, with nothing in it that
  // would make it a path; null where that part names no file.
  function nameOf(given) {
    const name = String(given).split('/').pop().replace(/[\u0000-\u001f\u007f\\]/g, '_').slice(-120);
    return name === '' || name === '.' || name === '..' ? null : name;
  }

  // At most one byte more than a replay may hold: enough for the game to refuse a larger
  // one by its size, with memory bounded whatever was given. heard() is told of each part.
  async function readBounded(response, heard) {
    if (!response.body)
      return new Uint8Array(0);
    const reader = response.body.getReader();
    const parts = [];
    let size = 0;
    while (size <= maxSize) {
      const { done, value } = await reader.read();
      if (done)
        break;
      heard();
      parts.push(value);
      size += value.length;
    }
    reader.cancel().catch(() => {});
    const bytes = new Uint8Array(Math.min(size, maxSize + 1));
    let at = 0;
    for (const part of parts) {
      const taken = part.subarray(0, bytes.length - at);
      bytes.set(taken, at);
      at += taken.length;
    }
    return bytes;
  }

  // The replay at url, from this site only, within the time limits; a failure is thrown as
  // the words the page shows.
  async function fetchReplay(url, name) {
    const failed = why => `Error: ${name}: the replay could not be fetched from ${url.href} (${why})`;
    const stop = new AbortController();
    let late = null;  // why the fetch was given up, once it was
    const giveUp = why => {
      late = why;
      stop.abort();
    };
    let quiet = setTimeout(giveUp, silence, `nothing came for ${silence / 1000} seconds`);
    const heard = () => {
      clearTimeout(quiet);
      quiet = setTimeout(giveUp, silence, `nothing more came for ${silence / 1000} seconds`);
    };
    const whole = setTimeout(giveUp, longest, `it did not all come within ${longest / 1000} seconds`);
    try {
      let response;
      try {
        response = await fetch(url, { credentials: 'same-origin', cache: 'no-cache', signal: stop.signal });
      } catch (error) {
        throw failed(late || error.message);
      }
      heard();
      // The page's policy stops a redirect to another site before it goes out; an answer
      // that came from one all the same is no replay of this site's.
      const from = new URL(response.url || url.href);
      if (from.origin !== location.origin) {
        stop.abort();
        throw failed(`the server sent it on to ${from.origin}`);
      }
      if (!response.ok) {
        stop.abort();
        throw failed(`the server answered ${response.status}${response.statusText ? ' ' + response.statusText : ''}`);
      }
      try {
        return await readBounded(response, heard);
      } catch (error) {
        throw failed(late || error.message || String(error));
      }
    } finally {
      clearTimeout(quiet);
      clearTimeout(whole);
    }
  }

  // What this load of the page plays back, if anything: a file handed over by this tab's
  // previous load (kept in its history entry, so that a reload watches it again), or the
  // address's ?replay=URL, which must be of this site (the page's policy lets it fetch
  // nothing else).
  function toWatch() {
    const handed = history.state && history.state.shardfieldReplay;
    if (handed)
      return { name: nameOf(handed.name) || 'replay.sfr', bytes: Promise.resolve(new Uint8Array(handed.bytes)),
               frames: handed.frames || null };
    const given = new URLSearchParams(location.search).get('replay');
    if (given === null)
      return null;
    if (given.trim() === '')
      return { refused: `?replay= is empty: it takes the address of a replay file on this site (${location.origin}).` };
    let url = null;
    try {
      url = new URL(given, location.href);
    } catch {
      // refused below
    }
    // Of this site, and fetched over its own scheme: a blob: address of this site's is
    // refused too.
    if (!url || url.origin !== location.origin || url.protocol !== location.protocol) {
      const shown = given.length > 80 ? given.slice(0, 80) + '...' : given;
      return { refused: `?replay= takes the address of a replay file on this site (${location.origin}), ` +
                        `not "${shown}".` };
    }
    let path = url.pathname;
    try {
      path = decodeURIComponent(path);
    } catch {
      // not escaped text: named as it is
    }
    const name = nameOf(path);
    if (name === null) {
      const shown = given.length > 80 ? given.slice(0, 80) + '...' : given;
      return { refused: `?replay= takes the address of a replay file on this site, not "${shown}", which names no file.` };
    }
    return { name, bytes: fetchReplay(url, name) };
  }
  const watched = location.protocol === 'file:' ? null : toWatch();
  if (watched && !watched.refused) {
    root.classList.add('watching');
    watched.bytes.catch(() => {});  // said on the page once the game would start
  }

  // The game's command line and its file system before it starts (emscripten's preRun). The
  // page records every game itself: a recording asked for in the address would only give
  // way to the page's own, so it is refused (argumentRefused) and the game not started.
  let refusal = null;
  function commandLine(args) {
    if (watched?.frames)  // one game of it, from the score table (scores.js)
      return ['--replay', watched.name, '--frames', `${watched.frames[0]}-${watched.frames[1]}`];
    if (watched)
      return ['--replay', watched.name];
    if (args.includes('--replay') || args.includes('--timedemo'))
      return args;  // the game says what is wrong with those itself
    if (args.includes('--record')) {
      refusal = '?arg=--record is not taken: the page records every game itself, and R or the Save ' +
                'button saves its replay.';
      return args;
    }
    recording = true;
    return [...args, '--record', recordPath];
  }

  function prepare(refuse) {
    if (!watched) {
      FS.mkdir('/recording');
      return;
    }
    Module.addRunDependency('replay');
    watched.bytes.then(bytes => {
      FS.mkdir('/replay');
      FS.writeFile(`/replay/${watched.name}`, bytes);
      FS.chdir('/replay');  // the game names the file as the viewer does
      Module.removeRunDependency('replay');
    }, refuse);  // the game never starts
  }

  // The page's download of a replay.
  function download(bytes, name) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  // This page's address less the options that only print a text and the replay watched,
  // and less the seed too where it was refused.
  function freshAddress({ dropSeed = false } = {}) {
    const query = new URLSearchParams(location.search);
    query.delete('arg');
    query.delete('replay');
    if (dropSeed)
      query.delete('seed');
    const rest = query.toString();
    return location.pathname + (rest ? '?' + rest : '');
  }

  // The whole recording once the game has ended with it, or null.
  function finished() {
    try {
      return FS.readFile(recordPath);
    } catch {
      return null;
    }
  }

  // The game wrote the replay of the run so far, at path, or could not; a recording that
  // has ended (at the most a replay holds) has its file whole.
  let copyWanted = null;  // a copy asked for by copy(): it goes there, not to a download

  function copied(path, written) {
    let bytes = null;
    try {
      if (written) {
        bytes = FS.readFile(path);
        FS.unlink(path);
      }
    } catch {
      bytes = null;
    }
    bytes = bytes || finished();
    if (copyWanted) {
      const take = copyWanted;
      copyWanted = null;
      take(bytes);
      return;
    }
    if (bytes)
      download(bytes, saveName());
    else
      Shardfield.page.notice('The replay could not be saved: the game could not write it.');
  }

  function save() {
    if (watched || !recording)
      return;
    if (Shardfield.page.running())
      Module._shardfield_save_replay();  // at the start of the game's next frame: copied
    else if (ended) {
      const bytes = finished();
      if (bytes)
        download(bytes, saveName());
    }
  }

  // A complete replay of the run so far, for the score server (score.js): the bytes, or
  // null when there is none.
  function copy() {
    if (watched || !recording)
      return Promise.resolve(null);
    if (!Shardfield.page.running())
      return Promise.resolve(ended ? finished() : null);
    return new Promise(resolve => {
      copyWanted = resolve;
      Module._shardfield_save_replay();  // at the start of the game's next frame: copied
    });
  }

  // The game has ended: its recording is whole, if it got that far, and offered beside Play
  // again.
  function end() {
    ended = true;
    if (!recording || !FS.analyzePath(recordPath).exists)
      return;
    const button = document.createElement('button');
    button.id = 'save-replay-end';
    button.type = 'button';
    button.textContent = 'Save the replay';
    button.addEventListener('click', save);
    document.getElementById('again').after(button);
  }

  // A replay chosen on this page: a fresh load of the page plays it, handed over in this
  // tab's history (the game being played is saved as the page goes, as at any reload).
  async function watch(file) {
    let bytes;
    try {
      bytes = await file.slice(0, maxSize + 1).arrayBuffer();
    } catch (error) {
      Shardfield.page.notice(`The replay ${file.name} could not be read: ${error.message || error}`);
      return;
    }
    handOver({ name: file.name, bytes });
  }

  // The replay to watch handed to a fresh load of the page; with frames, only that stretch
  // of it (one game of the score table's).
  function handOver(replay) {
    try {
      history.pushState({ shardfieldReplay: replay }, '', freshAddress());
    } catch (error) {
      Shardfield.page.notice(`The replay ${replay.name} is too large for this browser to hand over: ${error.message || error}`);
      return;
    }
    location.reload();
  }

  // R saves, in play and after it (a key the game has no use for, which still reaches it
  // as every key does).
  window.addEventListener('keydown', event => {
    if (event.target instanceof HTMLInputElement)
      return;  // typed into a field of the page (the board's name), not played
    if ((event.key === 'r' || event.key === 'R') && !event.ctrlKey && !event.altKey && !event.metaKey &&
        !event.repeat)
      save();
  }, true);
  const canvas = document.getElementById('canvas');
  for (const button of document.querySelectorAll('#save-replay, #touch [data-action="save-replay"]'))
    button.addEventListener('click', () => {
      save();
      canvas.focus();
    });
  for (const button of document.querySelectorAll('[data-action="watch-replay"]'))
    button.addEventListener('click', () => picker.click());
  picker.addEventListener('change', () => {
    if (picker.files.length > 0)
      watch(picker.files[0]);
    canvas.focus();
  });
  // A file dropped anywhere on the page.
  const carriesFiles = event => event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files');
  document.addEventListener('dragover', event => {
    if (carriesFiles(event)) {
      event.preventDefault();
      event.dataTransfer.dropEffect = 'copy';
    }
  });
  document.addEventListener('drop', event => {
    if (!carriesFiles(event))
      return;
    event.preventDefault();
    if (event.dataTransfer.files.length > 0)
      watch(event.dataTransfer.files[0]);
  });

  return {
    watched,
    watching: () => watched !== null && !watched.refused,
    commandLine,
    argumentRefused: () => refusal,
    prepare,
    copied,
    copy,
    save,
    end,
    freshAddress,
    download,
    handOver,
  };
})();
