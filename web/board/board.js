// The board page: the best games of all time and of today's challenge, from the server's
// API (docs/server.md), each with Watch (the game's page playing its run, verified) and
// Download. Every text from the server is put in as text, never as markup.
'use strict';

(() => {
  const problem = document.getElementById('problem');

  function say(text) {
    problem.textContent = text;
    problem.hidden = false;
  }

  async function ask(path) {
    const response = await fetch(path, { cache: 'no-store', credentials: 'same-origin' });
    if (!response.ok)
      throw new Error(`${path}: the server answered ${response.status}`);
    return response.json();
  }

  function cell(row, text) {
    const td = document.createElement('td');
    td.textContent = text;
    row.append(td);
    return td;
  }

  function link(parent, text, href, download) {
    const a = document.createElement('a');
    a.textContent = text;
    a.href = href;
    if (download)
      a.download = download;
    parent.append(a);
    return a;
  }

  function fill(id, entries) {
    const table = document.getElementById(id);
    const body = table.querySelector('tbody');
    body.replaceChildren();
    table.parentElement.querySelector('.empty').hidden = entries.length > 0;
    table.hidden = entries.length === 0;
    for (const e of entries) {
      const row = document.createElement('tr');
      cell(row, String(e.place));
      cell(row, String(e.name));
      cell(row, String(e.score));
      cell(row, String(e.level));
      cell(row, String(e.date));
      const actions = cell(row, '');
      // Watch: the game's page, same site, plays the run's replay (?replay= takes only
      // this site's addresses).
      const replay = `/runs/${Number(e.run)}.sfr`;
      link(actions, 'Watch', `../?replay=${encodeURIComponent(replay)}`);
      actions.append(' ');
      link(actions, 'Download', replay, `shardfield-run-${Number(e.run)}.sfr`);
      body.append(row);
    }
  }

  async function load() {
    try {
      const daily = await ask('../api/daily');
      for (const id of ['daily-seed', 'daily-seed-again'])
        document.getElementById(id).textContent = String(daily.seed);
      document.getElementById('daily-date').textContent = String(daily.date);
      document.getElementById('today').textContent = `(${String(daily.date)})`;
      const play = document.getElementById('daily-play');
      play.href = `../?seed=${Number(daily.seed)}`;
      play.hidden = false;
      document.getElementById('daily').hidden = false;
      const [all, day] = await Promise.all([ask('../api/board?period=all&limit=20'),
                                            ask('../api/board?period=day&limit=20')]);
      fill('all', all.entries);
      fill('day', day.entries);
    } catch (error) {
      say(`The board could not be loaded: ${error.message}`);
    }
  }
  load();
})();
