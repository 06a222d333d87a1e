// Sorting the passes by a heading (a click, or Enter or Space on it), table by table. The date
// sorts by the cell's ISO value, since the date shown is written as the teacher's readers write
// it. It listens on the document, so that it sorts the tables of a report shown after it ran.
(function () {
  var collator = new Intl.Collator('hu');
  function headingOf(event) {
    var target = event.target;
    return target && target.closest ? target.closest('table.passes th .sort') : null;
  }
  function sort(heading) {
    var table = heading.closest('table.passes');
    var th = heading.parentNode;
    var column = Number(heading.dataset.column);
    var kind = heading.dataset.kind;
    var direction = th.getAttribute('aria-sort') === 'ascending' ? -1 : 1;
    table.querySelectorAll('th').forEach(function (other) { other.removeAttribute('aria-sort'); });
    th.setAttribute('aria-sort', direction === 1 ? 'ascending' : 'descending');
    var body = table.tBodies[0];
    var rows = Array.prototype.slice.call(body.rows);
    var key = function (row) {
      var cell = row.cells[column];
      return cell.dataset.value !== undefined ? cell.dataset.value : cell.textContent;
    };
    rows.sort(function (a, b) {
      var x = key(a), y = key(b);
      var order = kind === 'number' ? Number(x) - Number(y)
                : kind === 'name' ? collator.compare(x, y) : (x < y ? -1 : x > y ? 1 : 0);
      return direction * order;
    });
    rows.forEach(function (row) { body.appendChild(row); });
  }
  document.addEventListener('click', function (event) {
    var heading = headingOf(event);
    if (heading) sort(heading);
  });
  document.addEventListener('keydown', function (event) {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    var heading = headingOf(event);
    if (!heading) return;
    event.preventDefault();
    sort(heading);
  });
})();
